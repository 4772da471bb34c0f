/*
 * Looks up single files and reads small ones, through POSIX calls on Unix and Qt classes
 * elsewhere. Both variants turn down unusable paths before touching the disk and report failure as
 * an empty result or false, without a reason. fileTime and readSmallFile announce their access
 * through noteFileSystemCall first; isFile does not.
 */
#include "services/FileSystem.h"

#include "services/FileSystemCalls.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vbfleet::fs {

namespace {
// A C string ends at its first NUL, so a path with one inside would reach the system calls cut
// short and name another file.
bool usable(const QString &path)
{
    return !path.isEmpty() && !path.contains(QChar(0));
}
} // namespace

#ifdef Q_OS_UNIX

// stat() directly: evaluation asks for thousands of times per refresh and
// QFileInfo's caching and d-pointer cost show up at that scale.
std::optional<qint64> fileTime(const QString &path)
{
    if (!usable(path))
        return std::nullopt;
    noteFileSystemCall(FileSystemCall::Lookup);
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return qint64(st.st_mtime);
}

bool isFile(const QString &path)
{
    if (!usable(path))
        return false;
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes)
{
    if (!usable(path))
        return std::nullopt;
    noteFileSystemCall(FileSystemCall::Open);
    // O_NONBLOCK keeps a FIFO that was swapped in after the check from blocking the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    // Type and size are taken from the open descriptor, so they belong to the very file read
    // below, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    // read() may return fewer bytes than asked for, so the loop goes on from done. A return of 0
    // means the file has shrunk since fstat(); truncate() then cuts the unfilled rest.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    bytes.truncate(done);
    return bytes;
}

#else

std::optional<qint64> fileTime(const QString &path)
{
    if (!usable(path))
        return std::nullopt;
    noteFileSystemCall(FileSystemCall::Lookup);
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    const QDateTime time = info.lastModified();
    if (!time.isValid())
        return std::nullopt;
    return time.toSecsSinceEpoch();
}

bool isFile(const QString &path)
{
    return usable(path) && QFileInfo(path).isFile();
}

std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes)
{
    if (!isFile(path))
        return std::nullopt;
    noteFileSystemCall(FileSystemCall::Open);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() has no way to report a failure itself, so a partial read shows only in error().
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

#endif

} // namespace vbfleet::fs

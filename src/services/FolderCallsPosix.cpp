#include "services/FolderCallsPosix.h"

#include "services/FileSystemCalls.h"
#include "services/FolderListing.h"

#include <QFile>

#include <cerrno>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace vbfleet::folder_calls {

bool statPath(const QString &path, struct stat &st)
{
    noteFileSystemCall(FileSystemCall::Lookup);
    // Nearly every path is plain ASCII: encoded on the stack.
    char buffer[512];
    const qsizetype size = path.size();
    if (size < qsizetype(sizeof buffer)) {
        const QChar *p = path.constData();
        qsizetype i = 0;
        for (; i < size && p[i].unicode() < 0x80; ++i)
            buffer[i] = char(p[i].unicode());
        if (i == size) {
            buffer[size] = 0;
            return ::stat(buffer, &st) == 0;
        }
    }
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

bool statIn(int handle, std::string_view folder, std::string_view name, const char *nameText, struct stat &st)
{
    noteFileSystemCall(FileSystemCall::Lookup);
    if (handle >= 0)
        return ::fstatat(handle, nameText, &st, 0) == 0;
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return ::stat(path.c_str(), &st) == 0;
}

int openFolder(const char *path)
{
    noteFileSystemCall(FileSystemCall::Open);
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void close(int handle)
{
    ::close(handle);
}

namespace {
std::optional<QByteArray> readOpen(int fd, qint64 size)
{
    QByteArray bytes;
    bytes.resize(qsizetype(size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}
} // namespace

OpenRead openAndRead(int folder, const char *name, qint64 maxBytes)
{
    OpenRead result;
    noteFileSystemCall(FileSystemCall::Open);
    // O_NONBLOCK keeps a FIFO that was swapped in from blocking the open.
    const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        result.opened = true;
        result.regular = S_ISREG(st.st_mode);
        result.time = qint64(st.st_mtime);
        if (result.regular && st.st_size <= maxBytes) {
            noteFileSystemCall(FileSystemCall::Read);
            result.content = readOpen(fd, st.st_size);
        }
    }
    ::close(fd);
    return result;
}

namespace {
bool listDir(DIR *dir, FolderListing &entries)
{
    while (const dirent *entry = ::readdir(dir))
        entries.addEntry(entry->d_name, entry->d_type == DT_DIR);
    ::closedir(dir);
    return true;
}
} // namespace

#if defined(__linux__) && defined(__GLIBC__)
bool listOpenFolder(int handle, FolderListing &entries)
{
    noteFileSystemCall(FileSystemCall::Listing);
    alignas(8) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(handle, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t at = 0; at < n;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + at);
            at += entry->d_reclen;
            entries.addEntry(entry->d_name, entry->d_type == DT_DIR);
        }
    }
}
#else
bool listOpenFolder(int handle, FolderListing &entries)
{
    noteFileSystemCall(FileSystemCall::Listing);
    const int second = ::dup(handle);
    if (second < 0)
        return false;
    DIR *dir = ::fdopendir(second);
    if (!dir) {
        ::close(second);
        return false;
    }
    return listDir(dir, entries);
}
#endif

bool listFolder(const QString &path, FolderListing &entries)
{
    noteFileSystemCall(FileSystemCall::Listing);
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    return dir && listDir(dir, entries);
}

} // namespace vbfleet::folder_calls

#include "services/LockedAppend.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vbfleet {

void LockedAppend::fail()
{
    m_error = QString::fromLocal8Bit(std::strerror(errno));
}

bool LockedAppend::open(const QString &path)
{
    close();
    m_error.clear();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail();
        return false;
    }
    int locked = 0;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        fail();
        ::close(fd);
        return false;
    }
    m_handle = fd;
    return true;
}

bool LockedAppend::isOpen() const
{
    return m_handle >= 0;
}

void LockedAppend::close()
{
    if (m_handle < 0)
        return;
    // Closing the descriptor lets go of the lock.
    ::close(int(m_handle));
    m_handle = -1;
}

qint64 LockedAppend::size()
{
    struct stat st { };
    if (::fstat(int(m_handle), &st) != 0) {
        fail();
        return -1;
    }
    return qint64(st.st_size);
}

char LockedAppend::lastByte()
{
    const qint64 end = size();
    char last = 0;
    if (end <= 0 || ::pread(int(m_handle), &last, 1, off_t(end - 1)) != 1)
        return 0;
    return last;
}

qint64 LockedAppend::append(const char *data, qint64 count)
{
    m_error.clear();
    ssize_t n = 0;
    do
        n = ::write(int(m_handle), data, size_t(count));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        fail();
    return qint64(n);
}

bool LockedAppend::truncate(qint64 size)
{
    if (::ftruncate(int(m_handle), off_t(size)) != 0) {
        fail();
        return false;
    }
    return true;
}

} // namespace vbfleet

// The lock is a file held with flock, the socket a local socket beside it,
// both in a folder of this user's that nobody else can enter.
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vbfleet {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Checks that folder is a real folder (no link) of this user that nobody
// else can enter; returns why not, or nothing.
QString unsafeFolder(const QString &folder)
{
    struct stat st;
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return QCoreApplication::translate("vbfleet", "フォルダ %1 を調べられません: %2")
            .arg(folder, systemError(errno));
    if (!S_ISDIR(st.st_mode))
        return QCoreApplication::translate("vbfleet", "%1 はフォルダではありません").arg(folder);
    if (st.st_uid != ::geteuid())
        return QCoreApplication::translate("vbfleet", "フォルダ %1 の所有者が別のユーザーです").arg(folder);
    if ((st.st_mode & 077) != 0)
        return QCoreApplication::translate("vbfleet", "フォルダ %1 は他のユーザーも使えます").arg(folder);
    return QString();
}

// The user's runtime folder, or a folder of the user's own in the temporary
// folder when the session has none. Empty, with why set, when neither is safe.
QString runtimeFolder(QString &why)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) {
        folder = QDir(QDir::tempPath()).filePath(QStringLiteral("vbfleet-%1").arg(::geteuid()));
        // Fails harmlessly when it exists; whoever made it is checked below.
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    why = unsafeFolder(folder);
    return why.isEmpty() ? folder : QString();
}

// What stands at path, when it is not a socket of this user.
QString foreignSocketAt(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    if (!S_ISSOCK(st.st_mode))
        return QCoreApplication::translate("vbfleet", "%1 はソケットではありません").arg(path);
    if (st.st_uid != ::geteuid())
        return QCoreApplication::translate("vbfleet", "ソケット %1 の所有者が別のユーザーです").arg(path);
    return QString();
}

} // namespace

QString SingleInstance::socketPathFor(const QString &name)
{
    QString why;
    const QString folder = runtimeFolder(why);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name + QStringLiteral(".socket"));
}

void SingleInstance::releaseLock()
{
    if (m_lock != kNoLock)
        ::close(int(std::exchange(m_lock, kNoLock)));
}

QString SingleInstance::foreignSocket() const
{
    return foreignSocketAt(m_socketPath);
}

bool SingleInstance::peerIsThisUser(const QLocalSocket &socket)
{
#ifdef SO_PEERCRED
    struct ucred cred;
    socklen_t length = sizeof cred;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

bool SingleInstance::earlierInstanceRunning()
{
    m_doubt.clear();
    QString why;
    const QString folder = runtimeFolder(why);
    if (folder.isEmpty()) {
        m_doubt = why;
        return false;
    }
    const QString lockPath = QDir(folder).filePath(m_name + QStringLiteral(".lock"));
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_doubt = QCoreApplication::translate("vbfleet", "ロックファイル %1 を開けません: %2")
                      .arg(lockPath, systemError(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        m_doubt = QCoreApplication::translate("vbfleet", "ロックファイル %1 は使えません").arg(lockPath);
        return false;
    }
    // The lock decides, not the socket: it goes with its holder, also when
    // the holder crashes, so exactly one of several starts can win it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            m_earlierHoldsLock = true;
            return true;
        }
        m_doubt = QCoreApplication::translate("vbfleet", "ロックファイル %1 をロックできません: %2")
                      .arg(lockPath, systemError(error));
        return false;
    }
    m_lock = fd;
    // Whatever socket stands here was left by an instance that has ended:
    // the lock is ours. Only our own socket is removed.
    if (const QString foreign = foreignSocket(); !foreign.isEmpty())
        m_doubt = foreign;
    else if (::unlink(QFile::encodeName(m_socketPath).constData()), !listen())
        m_doubt = QCoreApplication::translate("vbfleet", "ソケット %1 で待ち受けできません: %2")
                      .arg(m_socketPath, m_server->errorString());
    // Nobody can reach an instance in doubt: later starts should not wait
    // for it but find the same doubt and open their own window.
    if (!m_doubt.isEmpty())
        releaseLock();
    return false;
}

} // namespace vbfleet

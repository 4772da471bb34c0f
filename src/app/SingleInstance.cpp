#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vbfleet {

namespace {
constexpr int kTimeoutMs = 2000;

#ifndef Q_OS_WIN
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
        return QStringLiteral("フォルダ %1 を調べられません: %2").arg(folder, systemError(errno));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 はフォルダではありません").arg(folder);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("フォルダ %1 の所有者が別のユーザーです").arg(folder);
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("フォルダ %1 は他のユーザーも使えます").arg(folder);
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
QString foreignSocket(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    if (!S_ISSOCK(st.st_mode))
        return QStringLiteral("%1 はソケットではありません").arg(path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("ソケット %1 の所有者が別のユーザーです").arg(path);
    return QString();
}

// The process at the other end of a connected socket runs as this user.
bool peerIsThisUser(const QLocalSocket &socket)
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
#endif

#ifdef Q_OS_WIN
QString userScopedName(const QString &name)
{
    // One pipe per user: another user's instance is not ours to raise.
    const QByteArray user = qgetenv("USERNAME");
    return name + u'-' + QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(12));
}
#endif
} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
#ifdef Q_OS_WIN
    m_socketPath = userScopedName(name);
#else
    QString why;
    const QString folder = runtimeFolder(why);
    if (!folder.isEmpty())
        m_socketPath = QDir(folder).filePath(name + QStringLiteral(".socket"));
#endif
}

SingleInstance::~SingleInstance()
{
    delete std::exchange(m_server, nullptr);
#ifdef Q_OS_WIN
    if (m_mutex)
        CloseHandle(m_mutex);
#else
    // The socket goes before the lock, so a later start never finds our lock
    // free while our socket still stands.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
#endif
}

bool SingleInstance::earlierInstanceRunning()
{
    m_doubt.clear();
#ifdef Q_OS_WIN
    // A named mutex in the session's namespace stands for the lock file.
    const QString mutexName = QStringLiteral("Local\\") + m_socketPath;
    m_mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(mutexName.utf16()));
    if (!m_mutex) {
        m_doubt = QStringLiteral("二重起動を確認できません (%1)").arg(GetLastError());
        return false;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(std::exchange(m_mutex, nullptr));
        m_earlierHoldsLock = true;
        return true;
    }
    listen();
    return false;
#else
    QString why;
    const QString folder = runtimeFolder(why);
    if (folder.isEmpty()) {
        m_doubt = why;
        return false;
    }
    const QString lockPath = QDir(folder).filePath(m_name + QStringLiteral(".lock"));
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_doubt = QStringLiteral("ロックファイル %1 を開けません: %2").arg(lockPath, systemError(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        m_doubt = QStringLiteral("ロックファイル %1 は使えません").arg(lockPath);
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
        m_doubt = QStringLiteral("ロックファイル %1 をロックできません: %2").arg(lockPath, systemError(error));
        return false;
    }
    m_lockFd = fd;
    // Whatever socket stands here was left by an instance that has ended:
    // the lock is ours. Only our own socket is removed.
    if (const QString foreign = foreignSocket(m_socketPath); !foreign.isEmpty())
        m_doubt = foreign;
    else if (::unlink(QFile::encodeName(m_socketPath).constData()), !listen())
        m_doubt = QStringLiteral("ソケット %1 で待ち受けできません: %2").arg(m_socketPath, m_server->errorString());
    // Nobody can reach an instance in doubt: later starts should not wait
    // for it but find the same doubt and open their own window.
    if (!m_doubt.isEmpty())
        ::close(std::exchange(m_lockFd, -1));
    return false;
#endif
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return m_server->listen(m_socketPath);
}

bool SingleInstance::activateEarlierInstance(const QString &title)
{
    if (m_socketPath.isEmpty())
        return false;
    // An earlier instance that holds the lock but does not listen yet is
    // starting up: give it a moment.
    const QDeadlineTimer deadline(kTimeoutMs);
    QLocalSocket socket;
    for (;;) {
#ifndef Q_OS_WIN
        if (!foreignSocket(m_socketPath).isEmpty())
            return false;
#endif
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 1))))
            break;
        socket.abort();
        if (!m_earlierHoldsLock || deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
#ifndef Q_OS_WIN
    if (!peerIsThisUser(socket))
        return false;
#endif
    socket.write(title.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kTimeoutMs);
    return true;
}

void SingleInstance::setReady()
{
    m_ready = true;
    const QStringList pending = std::exchange(m_pending, {});
    for (const QString &title : pending)
        emit activationRequested(title);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QString title = QString::fromUtf8(socket->readLine()).trimmed();
                if (m_ready)
                    emit activationRequested(title);
                else
                    m_pending.append(title);
            }
        });
    }
}

} // namespace vbfleet

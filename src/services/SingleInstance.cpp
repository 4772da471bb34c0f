/*
 * Uses a local socket to let later starts find the one that is already running. A start calls
 * earlierInstanceRunning first: on true it can pass a window title with activateEarlierInstance,
 * on false it goes on as the listener. Titles arrive as lines of UTF-8 in onNewConnection, which
 * emits them, or queues them until setReady is called.
 */
#include "services/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace vbfleet {

namespace {
constexpr int kTimeoutMs = 2000;

QString socketName(const QString &name)
{
    // One socket per user: another user's instance is not ours to raise.
    const QByteArray user = qgetenv("USER") + qgetenv("USERNAME");
    return name + u'-'
           + QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(12));
}
} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(socketName(name))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::earlierInstanceRunning()
{
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(kTimeoutMs))
            return true;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // Either an instance started at the same moment, or a socket file was
        // left behind by one that crashed: only the second may be removed.
        QLocalSocket again;
        again.connectToServer(m_name);
        if (again.waitForConnected(kTimeoutMs)) {
            delete std::exchange(m_server, nullptr);
            return true;
        }
        QLocalServer::removeServer(m_name);
        m_server->listen(m_name);
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return false;
}

bool SingleInstance::activateEarlierInstance(const QString &title)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    // The newline ends the request: the receiver takes whole lines only, so a title without it
    // would never be reported.
    socket.write(title.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return false;
    socket.disconnectFromServer();
    // The disconnect may already be complete, and waiting is only valid while the socket is still
    // closing.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kTimeoutMs);
    return true;
}

void SingleInstance::setReady()
{
    m_ready = true;
    // The queue is emptied before the signals go out, so a slot that leads back here does not
    // report a title twice.
    const QStringList pending = std::exchange(m_pending, {});
    for (const QString &title : pending)
        emit activationRequested(title);
}

void SingleInstance::onNewConnection()
{
    // One newConnection signal may stand for several waiting clients, so the loop takes them all.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A title can arrive in pieces; an unfinished line stays in the socket's buffer until
            // a later readyRead completes it.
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

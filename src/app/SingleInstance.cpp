#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <utility>

namespace vbfleet {

namespace {
constexpr int kTimeoutMs = 2000;
} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_socketPath(socketPathFor(name))
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock, so a later start never finds our lock
    // free while our socket still stands.
    delete std::exchange(m_server, nullptr);
    releaseLock();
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
        if (!foreignSocket().isEmpty())
            return false;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 1))))
            break;
        socket.abort();
        if (!m_earlierHoldsLock || deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    if (!peerIsThisUser(socket))
        return false;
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

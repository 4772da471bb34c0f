#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <utility>

namespace vbfleet {

namespace {
constexpr int kTimeoutMs = 2000;
// The longest path Windows takes, in UTF-16 code units.
constexpr qsizetype kMaxPathChars = 32767;

// One line: the title, and after a tab the list's path, percent-encoded so
// that no name can end the line or the title early. An earlier version sent
// the title alone.
QByteArray encodeRequest(const QString &title, const QString &listPath)
{
    QByteArray line = title.toUtf8().replace('\t', ' ').replace('\n', ' ');
    if (!listPath.isEmpty())
        line += '\t' + listPath.toUtf8().toPercentEncoding();
    return line + '\n';
}
} // namespace

QString SingleInstance::acceptedListPath(const QString &path)
{
    if (path.isEmpty() || path.size() > kMaxPathChars)
        return QString();
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    const QFileInfo file(path);
    return file.isAbsolute() && file.isFile() ? path : QString();
}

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

bool SingleInstance::activateEarlierInstance(const QString &title, const QString &listPath)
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
    socket.write(encodeRequest(title, listPath));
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
    const QList<Request> pending = std::exchange(m_pending, {});
    for (const Request &request : pending)
        deliver(request);
}

void SingleInstance::deliver(const Request &request)
{
    emit activationRequested(request.title);
    if (!request.listPath.isEmpty())
        emit listRequested(request.listPath);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The folder or the pipe keeps other users out already; a peer that
        // still is not this user is not listened to.
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(kMaxRequestBytes + 1);
                if (!line.endsWith('\n')) {
                    socket->abort();
                    return;
                }
                const QByteArray text = line.chopped(1);
                const qsizetype tab = text.indexOf('\t');
                Request request {QString::fromUtf8(tab < 0 ? text : text.left(tab)).trimmed(), QString()};
                if (tab >= 0)
                    request.listPath
                        = acceptedListPath(QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(tab + 1))));
                if (!m_ready) {
                    m_pending.append(request);
                    continue;
                }
                // Later, from the event loop: what the window does may take
                // questions, and this socket may be gone by their end.
                QMetaObject::invokeMethod(
                    this, [this, request] { deliver(request); }, Qt::QueuedConnection);
            }
            if (socket->bytesAvailable() > kMaxRequestBytes)
                socket->abort();
        });
    }
}

} // namespace vbfleet

#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace vbfleet {

// Detects an earlier running instance of the same user. The first instance
// holds a lock for its whole life and listens on a socket beside it; a later
// one finds the lock taken, connects, asks it to come to the front (and to
// open the list it was started with) and ends.
//
// Lock and socket live in the user's runtime folder (XDG_RUNTIME_DIR, else a
// folder of the user's own in the temporary folder) after its owner and
// permissions have been checked, so another user can neither pose as the
// first instance nor keep the program from starting. When anything there
// looks wrong, the check reports no earlier instance and doubt() says why:
// a window is better than a program that ends without a word.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when another instance of this user holds the lock. Otherwise this
    // object holds it, listens, and becomes the instance later starts reach
    // (unless doubt() is set).
    bool earlierInstanceRunning();

    // Why the check could not be trusted; empty when it could.
    QString doubt() const { return m_doubt; }

    // Asks the earlier instance to bring the window that has this title to the
    // front, and to open listPath (absolute) unless it is empty. Returns false
    // when no instance answered.
    bool activateEarlierInstance(const QString &title, const QString &listPath = QString());

    // The first instance keeps requests that arrive before it has a window
    // and reports them once it is ready.
    void setReady();

    // Where the socket is (or would be); empty when no usable folder exists.
    QString socketPath() const { return m_socketPath; }

    // Whatever reaches the socket is checked before anybody acts on it: a
    // request is one line of at most this many bytes.
    static constexpr qsizetype kMaxRequestBytes = 64 * 1024;

    // The list a request names, as the window may open it: an absolute path
    // of an existing file, without control characters; empty otherwise.
    static QString acceptedListPath(const QString &path);

signals:
    void activationRequested(const QString &title);
    // Follows activationRequested when the later start named a list that
    // passed acceptedListPath.
    void listRequested(const QString &path);

private:
    struct Request {
        QString title;
        QString listPath;
    };
    void onNewConnection();
    void deliver(const Request &request);
    bool listen();

    // What each platform does on its own side: where the socket is, the
    // lock, and what is checked of the place and of the other end.
    static QString socketPathFor(const QString &name);
    void releaseLock();
    // Why whatever stands at the socket's place is not ours; empty when it is.
    QString foreignSocket() const;
    static bool peerIsThisUser(const QLocalSocket &socket);

    QString m_name;
    QString m_socketPath;
    QString m_doubt;
    QLocalServer *m_server = nullptr;
    bool m_ready = false;
    bool m_earlierHoldsLock = false;
    QList<Request> m_pending;
    // The lock file's descriptor, or the named mutex's handle; kNoLock when
    // this object holds none.
    static constexpr qintptr kNoLock = -1;
    qintptr m_lock = kNoLock;
};

} // namespace vbfleet

#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace vbfleet {

// Detects an earlier running instance through a local socket named after the
// program and the user. The first instance listens; a later one connects,
// asks it to come to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answers on the socket. Otherwise this object
    // starts listening and becomes the instance that later starts reach.
    bool earlierInstanceRunning();

    // Asks the earlier instance to bring the window that has this title to the
    // front. Returns false when no instance answered.
    bool activateEarlierInstance(const QString &title);

    // The first instance keeps requests that arrive before it has a window
    // and reports them once it is ready.
    void setReady();

signals:
    void activationRequested(const QString &title);

private:
    void onNewConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
    bool m_ready = false;
    QStringList m_pending;
};

} // namespace vbfleet

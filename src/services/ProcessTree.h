#pragma once

#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace vbfleet {

// A started program and whatever it starts in turn, ended as one: on POSIX
// the program leads a process group of its own, on Windows it goes into a
// job object. Where neither could be made, only the program itself is ended.
class ProcessTree {
public:
    // Before process.start(): the program then leads a tree of its own. The
    // tree must not outlive the process object.
    explicit ProcessTree(QProcess &process);
    ~ProcessTree();
    ProcessTree(const ProcessTree &) = delete;
    ProcessTree &operator=(const ProcessTree &) = delete;

    // From the process's started() signal: takes the tree in hand.
    void started();

    // Asks every process of the tree to end.
    void askToEnd();
    // Ends every process of the tree at once.
    void kill();
    // Asks the tree to end, and kills it once graceMs have passed unless
    // cancelGrace() came first.
    void endWithGrace(int graceMs);
    void cancelGrace();

private:
    // The platform's half: made the program a tree of its own, took it in
    // hand, ended it. signalTree is false when the tree was not there to end.
    void prepare();
    void attach();
    bool signalTree(bool kill);
    void end(bool kill);

    QPointer<QProcess> m_process;
    qint64 m_pid = 0;
    // The job on Windows; unused elsewhere.
    std::shared_ptr<void> m_job;
    std::unique_ptr<QTimer> m_grace;
};

} // namespace vbfleet

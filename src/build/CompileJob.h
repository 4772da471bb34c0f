#pragma once

#include "services/ProcessService.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

namespace vbfleet {

// One compiler run that does not block: starts the command, and once the
// compiler has ended reads the messages from its output file and deletes it.
// Several jobs can run side by side, each with its own output file.
class CompileJob : public QObject
{
    Q_OBJECT

public:
    CompileJob(CommandLine command, QString outputFile, QObject *parent = nullptr);
    ~CompileJob() override;

    // Starts the compiler. finished() always comes later from the event
    // loop, never from inside this call, also when the start fails.
    void start();
    // Ends a running compiler at once; finished(true) follows as for a crash.
    void abort();

    // The non-blank, space-trimmed lines of the output file, in order; empty
    // when the compiler could not be started or wrote nothing.
    const QStringList &messages() const { return m_messages; }
    QString outputFile() const { return m_outputFile; }

signals:
    // started: false when the compiler could not be started at all, true
    // when it ran and ended, whatever its exit code, also when it crashed.
    void finished(bool started);

private:
    void complete(bool started);

    CommandLine m_command;
    QString m_outputFile;
    QProcess m_process;
    QStringList m_messages;
    bool m_running = false;
};

} // namespace vbfleet

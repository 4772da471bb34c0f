#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

namespace vbfleet {

// A program and its arguments, passed to the system as a list: nothing in a
// path is ever read by a shell. On Windows, where a process receives one
// command line, windowsCommandLine is that exact line when it is set.
struct CommandLine {
    QString program;
    QStringList arguments;
    QString windowsCommandLine;
    // Positions in arguments that name files of the host, for whoever has
    // to rewrite them for another system.
    QList<qsizetype> pathArguments;
    // Empty: the process inherits ours.
    QProcessEnvironment environment;
};

// Gives a process its command (the exact line on Windows) and connects its
// standard streams to nothing: the compiler talks through its output file.
void prepareProcess(QProcess &process, const CommandLine &command);

class ProcessService {
public:
    virtual ~ProcessService() = default;

    // Starts the command and returns once it has ended: nonzero when it was
    // started and ran (whatever its exit code, also when it crashed), zero
    // when it could not be started. The window keeps repainting meanwhile;
    // user input waits until the call returns.
    virtual int runAndWait(const CommandLine &command);
};

} // namespace vbfleet

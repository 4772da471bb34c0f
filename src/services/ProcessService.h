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

} // namespace vbfleet

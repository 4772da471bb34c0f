#include "services/ProcessService.h"

#include <QEventLoop>
#include <QProcess>

#include <memory>
#include <string>

namespace vbfleet {

void prepareProcess(QProcess &process, const CommandLine &command)
{
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    if (!command.environment.isEmpty())
        process.setProcessEnvironment(command.environment);
#ifdef Q_OS_WIN
    if (!command.windowsCommandLine.isEmpty()) {
        // CreateProcess may write into the line, and it reads it after the
        // modifier has returned: the buffer lives as long as the modifier.
        auto line = std::make_shared<std::wstring>(command.windowsCommandLine.toStdWString());
        process.setCreateProcessArgumentsModifier(
            [line](QProcess::CreateProcessArguments *args) { args->arguments = line->data(); });
    }
#endif
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

int ProcessService::runAndWait(const CommandLine &command)
{
    if (command.program.isEmpty())
        return 0;

    QProcess process;
    prepareProcess(process, command);

    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    process.start();
    if (!failedToStart && process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (failedToStart)
        return 0;
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
    return 1;
}

} // namespace vbfleet

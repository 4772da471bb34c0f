#include "services/ProcessService.h"

#include <QProcess>

namespace vbfleet {

void prepareProcess(QProcess &process, const CommandLine &command)
{
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    if (!command.environment.isEmpty())
        process.setProcessEnvironment(command.environment);
#ifdef Q_OS_WIN
    if (!command.windowsCommandLine.isEmpty()) {
        const QString line = command.windowsCommandLine;
        process.setCreateProcessArgumentsModifier(
            [line](QProcess::CreateProcessArguments *args) { args->arguments = line; });
    }
#endif
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

} // namespace vbfleet

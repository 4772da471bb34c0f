#include "services/ProcessService.h"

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

} // namespace vbfleet

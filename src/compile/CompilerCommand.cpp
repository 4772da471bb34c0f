#include "compile/CompilerCommand.h"

namespace vbfleet {

CommandLine compilerCommand(const QString &compilerPath, const QString &projectPath, const QString &outputFile)
{
    CommandLine command;
    command.program = compilerPath;
    command.arguments = {projectPath, QStringLiteral("/make"), QStringLiteral("/out"), outputFile};
    command.pathArguments = {0, 3};
    command.windowsCommandLine
        = u'"' + compilerPath + QStringLiteral("\" \"") + projectPath + QStringLiteral("\" /make /out ") + outputFile;
    return command;
}

QString runKey(const QString &projectPath, int runNumber)
{
    return projectPath + u':' + QString::number(runNumber);
}

QString compileLogLine(const QString &projectPath, const QString &message)
{
    return projectPath + u',' + message;
}

} // namespace vbfleet

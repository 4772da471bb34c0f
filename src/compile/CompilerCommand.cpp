#include "compile/CompilerCommand.h"

namespace vbfleet {

CommandLine compilerCommand(const QString &compilerPath, const QString &projectPath, const QString &outputFile,
                            const BuildOptions &options)
{
    CommandLine command;
    command.program = compilerPath;
    command.arguments = {projectPath, QStringLiteral("/make"), QStringLiteral("/out"), outputFile};
    command.pathArguments = {0, 3};
    command.windowsCommandLine
        = u'"' + compilerPath + QStringLiteral("\" \"") + projectPath + QStringLiteral("\" /make /out ") + outputFile;
    if (!options.outDir.isEmpty()) {
        command.arguments << QStringLiteral("/outdir") << options.outDir;
        command.pathArguments.append(command.arguments.size() - 1);
        // A final backslash would quote the closing quote ("C:\Out\"): doubled.
        const QString quoted = options.outDir.endsWith(u'\\') ? options.outDir + u'\\' : options.outDir;
        command.windowsCommandLine += QStringLiteral(" /outdir \"") + quoted + u'"';
    }
    if (!options.defines.isEmpty()) {
        // Checked names and values hold no blank or quote: one word as they are.
        command.arguments << QStringLiteral("/d") << options.definesArgument();
        command.windowsCommandLine += QStringLiteral(" /d ") + options.definesArgument();
    }
    return command;
}

CommandLine ideCommand(const QString &compilerPath, const QString &projectPath)
{
    CommandLine command;
    command.program = compilerPath;
    command.arguments = {projectPath};
    command.pathArguments = {0};
    command.windowsCommandLine = u'"' + compilerPath + QStringLiteral("\" \"") + projectPath + u'"';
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

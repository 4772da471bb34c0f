#pragma once

#include "project/BuildOptions.h"
#include "services/ProcessService.h"

namespace vbfleet {

// The compiler's command line for one project: the project path, "/make",
// "/out" and the output file, then the options' "/outdir" folder and "/d"
// constants where given, in the order the IDE documents. On Windows the
// single line the compiler sees is "compiler" "project" /make /out output
// [/outdir "folder"] [/d constants].
CommandLine compilerCommand(const QString &compilerPath, const QString &projectPath, const QString &outputFile,
                            const BuildOptions &options = {});

// The IDE over one project, to work on it: the compiler with the project
// path as its only argument.
CommandLine ideCommand(const QString &compilerPath, const QString &projectPath);

// The run key of a project's turn: project path ":" run number.
QString runKey(const QString &projectPath, int runNumber);

// The compile.log line of one compiler message: project path "," message,
// nothing quoted, since other tools read the file.
QString compileLogLine(const QString &projectPath, const QString &message);

} // namespace vbfleet

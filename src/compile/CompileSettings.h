#pragma once

#include "project/BuildOptions.h"

#include <QString>

namespace vbfleet {

// What a compile session needs to know, read once by the front end that
// makes it.
struct CompileSettings {
    QString compilerPath;
    int jobs = 1;
    int timeoutSeconds = 0; // 0: no limit
    QString wineProgram; // the setting "Wine"; empty means "wine"
    QString logFile; // compile.log, where compileLog() placed it
    BuildOptions build; // checked with checkBuildOptions before the run
    // The files that references name are inputs: dependents wait for what
    // they reference and are skipped when it did not build.
    bool dependentsAfter = false;
};

} // namespace vbfleet

#pragma once

#include "services/Result.h"

#include <QString>

namespace vbfleet {

// Whether a compiler path can be used on this host: it names a file, and a
// Windows compiler elsewhere has Wine and a prefix to run in. The failure's
// message is empty for a missing file and otherwise says what is lacking.
Result checkCompiler(const QString &compilerPath, const QString &wineProgram);

} // namespace vbfleet

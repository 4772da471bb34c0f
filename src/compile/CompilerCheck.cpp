#include "compile/CompilerCheck.h"

#include "compile/WineCompiler.h"
#include "services/FileSystem.h"

namespace vbfleet {

Result checkCompiler(const QString &compilerPath, const QString &wineProgram)
{
    if (compilerPath.isEmpty() || !fs::isFile(compilerPath))
        return Result::failure(QString());
    return WineCompiler(wineProgram).check(compilerPath);
}

} // namespace vbfleet

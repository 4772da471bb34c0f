#include "build/ProjectReferences.h"

namespace vbfleet {

QList<QList<int>> projectDependencies(const QStringList &projectPaths)
{
    // No references are read yet: every project stands alone.
    return QList<QList<int>>(projectPaths.size());
}

} // namespace vbfleet

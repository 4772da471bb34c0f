#pragma once

#include <QList>
#include <QStringList>

namespace vbfleet {

// For each project of a set (full paths of project files), the indexes of the
// other projects of the same set whose output (executable, DLL or OCX) it names
// in a Reference= or Object= line. Paths resolve as the evaluation resolves
// them. A project never depends on itself.
QList<QList<int>> projectDependencies(const QStringList &projectPaths);

} // namespace vbfleet

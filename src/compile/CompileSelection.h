#pragma once

#include <QList>
#include <QStringList>

namespace vbfleet {

class ProjectListModel;

enum class CompileMode { Selected = 0, Needed = 1, All = 2 };

// The project files of the rows a run compiles, in list order: the selected
// rows, the rows that carry the status mark, or all rows. selected holds row
// numbers.
QStringList projectsToCompile(const ProjectListModel &list, CompileMode mode, const QList<int> &selected);
// The same when the files that references name are inputs: those rows and
// every row of the list that references one of them, directly or through
// others, in build order (each after the rows it references).
QStringList projectsToCompileWithDependents(const ProjectListModel &list, CompileMode mode, const QList<int> &selected);

} // namespace vbfleet

#pragma once

#include <QString>

namespace vbfleet {

class ProjectListModel;

// True when every key of rows first..last is an absolute path: then their
// evaluation depends neither on the order nor on the current directory.
bool keysAreAbsolute(const ProjectListModel &list, int first, int last);

// Evaluates rows first..last on all cores and stores the results in order.
// Returns the folder of the last project that was evaluated, or empty.
QString evaluateRows(ProjectListModel &list, int first, int last);

} // namespace vbfleet

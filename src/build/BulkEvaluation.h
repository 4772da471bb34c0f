#pragma once

#include "list/CompileListFile.h"

#include <QString>

#include <functional>

namespace vbfleet {

class FileSystemCache;
class ProjectListModel;
struct EvaluationOptions;
struct ProjectStatus;

// Writes what an evaluation found into the entry at row.
void applyStatus(ProjectListModel &list, int row, const ProjectStatus &status);

// Evaluates the entry at row. A relative key later on resolves against the
// folder of the project evaluated last, so that folder becomes current.
// Entries evaluated in one pass can share a cache.
void evaluateEntry(ProjectListModel &list, int row, FileSystemCache *cache = nullptr,
                   const EvaluationOptions *options = nullptr);

// Evaluates rows first..last: on all cores when their keys are absolute,
// otherwise one after another in list order. Either way the folder of the
// last evaluated project ends up current.
void evaluateEntries(ProjectListModel &list, int first, int last, const EvaluationOptions *options = nullptr);

// True when every key of rows first..last is an absolute path: then their
// evaluation depends neither on the order nor on the current directory.
bool keysAreAbsolute(const ProjectListModel &list, int first, int last);

// Evaluates rows first..last on all cores and stores the results in order.
// Returns the folder of the last project that was evaluated, or empty.
QString evaluateRows(ProjectListModel &list, int first, int last, const EvaluationOptions *options = nullptr);

// Adds the lines of a compile list to the list and evaluates them: the first
// line of a key makes the entry, a later line with that key evaluates it
// again. progress(done, total) is called now and then. Returns false when
// the list filled up and lines were left out.
bool loadEntries(ProjectListModel &list, const QList<CompileListLine> &lines,
                 const std::function<void(qsizetype done, qsizetype total)> &progress = {},
                 const EvaluationOptions *options = nullptr);

} // namespace vbfleet

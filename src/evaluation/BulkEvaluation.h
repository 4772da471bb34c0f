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
// A relative key names a project file from listFolder, the folder of the
// list file, as lists are written beside the projects they name; the key
// itself stays as written, so it is saved back the same.
bool loadEntries(ProjectListModel &list, const QList<CompileListLine> &lines,
                 const std::function<void(qsizetype done, qsizetype total)> &progress = {},
                 const QString &listFolder = QString(), const EvaluationOptions *options = nullptr);

// The project file that a relative key of a list in listFolder names; empty
// when the key is a path of its own (absolute, or with a drive or share).
QString projectFileOfKey(const QString &key, const QString &listFolder);

} // namespace vbfleet

#pragma once

#include "evaluation/ProjectEvaluator.h"
#include "text/TextCodec.h"

#include <QList>
#include <QString>

#include <functional>

namespace vbfleet {

class FileSystemCache;
class ProjectListModel;

// What one pass over a list's entries is given: the folder that relative keys
// name files from (the list's) and the rule's options. The process's current
// folder plays no part.
struct EvaluationPass {
    QString listFolder;
    EvaluationOptions options;
};

struct PassResult {
    // Project files that decoded only with replacement characters, in list
    // order, each as often as it was read; at most kUndecodedKept of them.
    QList<UndecodedFile> undecoded;
    QString lastFolder; // of the last project that was evaluated, or empty

    static constexpr qsizetype kUndecodedKept = 100;
};

// Writes what an evaluation found into the entry at row.
void applyStatus(ProjectListModel &list, int row, const ProjectStatus &status);

// The file an entry's evaluation reads: its resolved file, else its key
// resolved against the list's folder, else the key itself.
QString fileToEvaluate(const ProjectEntry &entry, const QString &listFolder);

// Evaluates the entry at row. Entries evaluated in one pass can share a cache.
PassResult evaluateEntry(ProjectListModel &list, int row, const EvaluationPass &pass = {},
                         FileSystemCache *cache = nullptr);

// Evaluates rows first..last on all cores and stores the results in order.
PassResult evaluateRows(ProjectListModel &list, int first, int last, const EvaluationPass &pass = {});

// Evaluates every entry, in blocks; progress(done, total) is called after
// each block. References between the list's projects are compared once all
// of them are known: then the list is one block.
PassResult evaluateList(ProjectListModel &list, const EvaluationPass &pass = {},
                        const std::function<void(qsizetype done, qsizetype total)> &progress = {});

} // namespace vbfleet

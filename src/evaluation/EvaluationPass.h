#pragma once

#include "evaluation/ProjectEvaluator.h"
#include "text/TextCodec.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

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
    // Folders that were there but could not be read, each once, in the
    // order met; at most kUndecodedKept of them.
    QStringList unreadableFolders;

    // Unreadable folders met beyond the ones kept.
    qsizetype moreUnreadableFolders = 0;

    static constexpr qsizetype kUndecodedKept = 100;
};

// Notes in result what the user is told after a pass: undecodable project
// files and folders that could not be read, in the order they come.
void notePassStatus(PassResult &result, const ProjectStatus &status);

// Gathers what a pass reports beyond each entry's own status, from results
// that arrive on any thread in any order, as PassResult holds it in list
// order.
class PassNotes {
public:
    // Notes what the status of the item at index reported; any thread.
    void note(qsizetype index, const ProjectStatus &status);
    // What was noted, by the items' order. Its lastFolder is left empty:
    // taking the lock for every entry would make the threads wait on it.
    PassResult result() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<qsizetype, UndecodedFile>> m_undecoded;
    std::vector<std::pair<qsizetype, QString>> m_unreadable;
};

// The threads a pass over count items runs on: one per processor the
// process may run on (the affinity mask where there is one, so that a
// pinned run starts no more threads than it has processors), fewer for a
// short list. The one place that decides it.
int passThreads(qsizetype count);

// What the evaluation of one entry needs, copied out of the list so that a
// pass can run while the list goes on being used.
struct PassItem {
    QString file; // the project file to read (see fileToEvaluate)
    QString previousExeTime; // the entry's column 6 before the pass
};

// Evaluates items on all cores and calls done(index, status) for each, on
// the thread that evaluated it and in no set order, so that the caller can
// use each result as soon as it is known. Once stop is set no further item
// is begun; the function returns when the items begun are done. The items
// share one folder cache.
void evaluateItems(const std::vector<PassItem> &items, const EvaluationOptions &options,
                   const std::function<void(qsizetype index, ProjectStatus &&status)> &done,
                   const std::atomic<bool> *stop = nullptr);

// The items of rows first..last of list.
std::vector<PassItem> passItems(const ProjectListModel &list, int first, int last, const QString &listFolder);

// Once the executable times of all entries are known: marks each row of
// referencing whose names (ProjectStatus::referencedNames) name the
// executable of another project of the list that is newer than its own.
void markListedReferences(ProjectListModel &list, const QList<std::pair<int, QStringList>> &referencing);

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

// Evaluates every entry; progress(done, total) is called once it is done.
// References between the list's projects are compared once all of them are
// known.
PassResult evaluateList(ProjectListModel &list, const EvaluationPass &pass = {},
                        const std::function<void(qsizetype done, qsizetype total)> &progress = {});

} // namespace vbfleet

#include "evaluation/EvaluationPass.h"

#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectKey.h"
#include "list/ProjectListModel.h"
#include "project/ProjectFile.h"
#include "services/FileSystemCache.h"
#include "services/PathService.h"

#include <QDateTime>
#include <QDir>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vbfleet {

void applyStatus(ProjectListModel &list, int row, const ProjectStatus &status)
{
    if (row < 0 || row >= list.count())
        return;
    ProjectEntry entry = list.entryAt(row);
    status.applyTo(entry);
    list.setEvaluated(row, entry.icon, entry.subItems, entry.reason);
}

namespace {

// The list's projects by the file name of their executable (case folded);
// -1 where several build a file of that name.
QHash<QString, int> executablesByName(const ProjectListModel &list)
{
    QHash<QString, int> byName;
    for (int row = 0; row < list.count(); ++row) {
        const QString exe = list.entryAt(row).subItem(Executable);
        if (exe.isEmpty())
            continue;
        const QString name = PathService::fileNameOf(exe).toCaseFolded();
        const auto it = byName.find(name);
        if (it == byName.end())
            byName.insert(name, row);
        else if (*it != row)
            *it = -1;
    }
    return byName;
}

// Marks the entry at row when one of names is the executable of another
// project of the list and that executable is newer than the entry's.
void markByListedReferences(ProjectListModel &list, int row, const QStringList &names,
                            const QHash<QString, int> &byName, FileSystemCache &cache)
{
    const ProjectEntry &entry = list.entryAt(row);
    const QString exeTime = entry.subItem(ExecutableTime);
    for (const QString &name : names) {
        const int other = byName.value(PathService::fileNameOf(hostPath(name)).toCaseFolded(), -1);
        if (other < 0 || other == row)
            continue;
        const ProjectEntry &used = list.entryAt(other);
        // Full time texts order as the times do; one that was never built is
        // empty, and a time kept from before its executable went is no time.
        if (used.subItem(ExecutableTime) <= exeTime || used.reason.kind == StatusReason::Kind::MissingExe)
            continue;
        const QDateTime time
            = QDateTime::fromString(used.subItem(ExecutableTime), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        const QDateTime since = QDateTime::fromString(exeTime, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        // Named as found on disk, as a newer source is: the project may
        // write its output folder in another letter case, and the
        // reference's own path may name a file that is not there.
        const QString written = QDir::cleanPath(resolveAgainst(used.subItem(Folder), used.subItem(Executable)));
        const FileSystemCache::File found = cache.file(written);
        const QString path = found.found ? QDir::cleanPath(found.path) : written;
        const StatusReason reason {StatusReason::Kind::SourceNewer, QDir::toNativeSeparators(path), path,
                                   time.toSecsSinceEpoch(), since.toSecsSinceEpoch()};
        std::array<QString, 5> subItems = entry.subItems;
        subItems[size_t(StatusMark - 1)] = kNeedsCompileMark;
        list.setEvaluated(row, EntryIcon::NeedsCompile, subItems, reason);
        return;
    }
}

} // namespace

void markListedReferences(ProjectListModel &list, const QList<std::pair<int, QStringList>> &referencing)
{
    if (referencing.isEmpty())
        return;
    const QHash<QString, int> byName = executablesByName(list);
    FileSystemCache cache;
    for (const auto &[row, names] : referencing) {
        if (row >= 0 && row < list.count())
            markByListedReferences(list, row, names, byName, cache);
    }
}

void notePassStatus(PassResult &result, const ProjectStatus &status)
{
    if (!status.unreadableFolder.isEmpty() && !result.unreadableFolders.contains(status.unreadableFolder)) {
        if (result.unreadableFolders.size() < PassResult::kUndecodedKept)
            result.unreadableFolders.append(status.unreadableFolder);
        else
            ++result.moreUnreadableFolders;
    }
    if (status.undecoded && result.undecoded.size() < PassResult::kUndecodedKept)
        result.undecoded.append(*status.undecoded);
    if (status.outcome == ProjectStatus::Outcome::Evaluated)
        result.lastFolder = status.folder;
}

void PassNotes::note(qsizetype index, const ProjectStatus &status)
{
    if (status.unreadableFolder.isEmpty() && !status.undecoded)
        return;
    const std::lock_guard lock(m_mutex);
    if (!status.unreadableFolder.isEmpty())
        m_unreadable.emplace_back(index, status.unreadableFolder);
    if (status.undecoded)
        m_undecoded.emplace_back(index, *status.undecoded);
}

PassResult PassNotes::result() const
{
    const std::lock_guard lock(m_mutex);
    PassResult result;
    const auto byIndex = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::vector<std::pair<qsizetype, UndecodedFile>> undecoded = m_undecoded;
    std::stable_sort(undecoded.begin(), undecoded.end(), byIndex);
    for (const auto &[index, file] : undecoded) {
        if (result.undecoded.size() >= PassResult::kUndecodedKept)
            break;
        result.undecoded.append(file);
    }
    std::vector<std::pair<qsizetype, QString>> unreadable = m_unreadable;
    std::stable_sort(unreadable.begin(), unreadable.end(), byIndex);
    for (const auto &[index, folder] : unreadable) {
        if (result.unreadableFolders.contains(folder))
            continue;
        if (result.unreadableFolders.size() < PassResult::kUndecodedKept)
            result.unreadableFolders.append(folder);
        else
            ++result.moreUnreadableFolders;
    }
    return result;
}

int passThreads(qsizetype count)
{
    int processors = 0;
#ifdef Q_OS_LINUX
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        processors = CPU_COUNT(&set);
#endif
    if (processors <= 0)
        processors = QThread::idealThreadCount();
    // Below a few dozen projects a thread costs more than it saves.
    return int(std::clamp<qsizetype>(count / 64, 1, std::max(1, processors)));
}

QString fileToEvaluate(const ProjectEntry &entry, const QString &listFolder)
{
    if (!entry.file.isEmpty())
        return entry.file;
    const QString resolved = projectFileOfKey(entry.key, listFolder);
    return resolved.isEmpty() ? entry.key : resolved;
}

PassResult evaluateEntry(ProjectListModel &list, int row, const EvaluationPass &pass, FileSystemCache *cache)
{
    PassResult result;
    if (row < 0 || row >= list.count())
        return result;
    const ProjectEntry &entry = list.entryAt(row);
    FileSystemCache own;
    const ProjectStatus status = evaluateProject(cache ? *cache : own, fileToEvaluate(entry, pass.listFolder),
                                                 entry.subItem(ExecutableTime), pass.options);
    applyStatus(list, row, status);
    if (!status.referencedNames.isEmpty())
        markListedReferences(list, {{row, status.referencedNames}});
    notePassStatus(result, status);
    return result;
}

void evaluateItems(const std::vector<PassItem> &items, const EvaluationOptions &options,
                   const std::function<void(qsizetype, ProjectStatus &&)> &done, const std::atomic<bool> *stop)
{
    const auto count = qsizetype(items.size());
    if (count == 0)
        return;
    std::atomic<qsizetype> next {0};
    const int threads = passThreads(count);
    // Shared modules and the common output folder are looked up once for all.
    FileSystemCache cache(threads > 1 ? FileSystemCache::Sharing::Threads : FileSystemCache::Sharing::OneThread);
    // The pass's folder tables are dropped by all its threads together once
    // the last evaluation is done: by one thread alone, after the others had
    // ended, that was up to a tenth of the pass.
    // A plain count under a lock: std::barrier of the MinGW runtime never
    // let its threads go under Wine.
    std::mutex endedMutex;
    std::condition_variable endedChanged;
    int stillWorking = threads;
    const auto arriveAndWait = [&] {
        std::unique_lock lock(endedMutex);
        if (--stillWorking == 0) {
            lock.unlock();
            endedChanged.notify_all();
            return;
        }
        endedChanged.wait(lock, [&] { return stillWorking == 0; });
    };
    // Each evaluation waits on the file system far more than it computes.
    const auto work = [&](int thread) {
        for (qsizetype i = next++; i < count; i = next++) {
            if (stop && stop->load(std::memory_order_relaxed))
                break;
            const PassItem &item = items[size_t(i)];
            done(i, evaluateProject(cache, item.file, item.previousExeTime, options));
        }
        if (threads == 1)
            return;
        arriveAndWait();
        cache.dropFolders(thread, threads);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, t);
    work(0);
    for (std::thread &thread : pool)
        thread.join();
}

std::vector<PassItem> passItems(const ProjectListModel &list, int first, int last, const QString &listFolder)
{
    std::vector<PassItem> items;
    items.reserve(size_t(std::max(0, last - first + 1)));
    for (int row = first; row <= last; ++row) {
        const ProjectEntry &entry = list.entryAt(row);
        items.push_back(PassItem {fileToEvaluate(entry, listFolder), entry.subItem(ExecutableTime)});
    }
    return items;
}

PassResult evaluateRows(ProjectListModel &list, int first, int last, const EvaluationPass &pass)
{
    PassResult result;
    const int count = last - first + 1;
    if (count <= 0)
        return result;
    std::vector<ProjectStatus> statuses(static_cast<size_t>(count));
    evaluateItems(passItems(list, first, last, pass.listFolder), pass.options,
                  [&](qsizetype i, ProjectStatus &&status) { statuses[size_t(i)] = std::move(status); });

    bool referenced = false;
    for (int i = 0; i < count; ++i) {
        applyStatus(list, first + i, statuses[size_t(i)]);
        notePassStatus(result, statuses[size_t(i)]);
        referenced = referenced || !statuses[size_t(i)].referencedNames.isEmpty();
    }
    // Once every executable time is known, the references between the list's
    // own projects can be compared.
    if (referenced) {
        QList<std::pair<int, QStringList>> referencing;
        for (int i = 0; i < count; ++i) {
            if (!statuses[size_t(i)].referencedNames.isEmpty())
                referencing.append({first + i, statuses[size_t(i)].referencedNames});
        }
        markListedReferences(list, referencing);
    }
    return result;
}

PassResult evaluateList(ProjectListModel &list, const EvaluationPass &pass,
                        const std::function<void(qsizetype, qsizetype)> &progress)
{
    const int total = list.count();
    PassResult result = evaluateRows(list, 0, total - 1, pass);
    if (progress)
        progress(total, total);
    return result;
}

} // namespace vbfleet

#include "build/BulkEvaluation.h"

#include "build/ProjectEvaluator.h"
#include "build/ProjectFile.h"
#include "list/ProjectListModel.h"
#include "services/FileSystemCache.h"

#include <QDir>
#include <QThread>

#include <algorithm>
#include <atomic>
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

void evaluateEntry(ProjectListModel &list, int row, FileSystemCache *cache)
{
    if (row < 0 || row >= list.count())
        return;
    const ProjectEntry &entry = list.entryAt(row);
    const ProjectStatus status = cache ? evaluateProject(*cache, entry.projectFile(), entry.subItem(ExecutableTime))
                                       : evaluateProject(entry.projectFile(), entry.subItem(ExecutableTime));
    applyStatus(list, row, status);
    if (status.outcome == ProjectStatus::Outcome::Evaluated)
        QDir::setCurrent(status.folder);
}

void evaluateEntries(ProjectListModel &list, int first, int last)
{
    if (!keysAreAbsolute(list, first, last)) {
        // The cache keys paths by their absolute form, so it stays right
        // while the current folder moves from project to project.
        FileSystemCache cache;
        for (int row = first; row <= last; ++row)
            evaluateEntry(list, row, &cache);
        return;
    }
    const QString folder = evaluateRows(list, first, last);
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
}

bool keysAreAbsolute(const ProjectListModel &list, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        if (!QDir::isAbsolutePath(list.entryAt(row).projectFile()))
            return false;
    }
    return true;
}

QString evaluateRows(ProjectListModel &list, int first, int last)
{
    const int count = last - first + 1;
    if (count <= 0)
        return QString();
    std::vector<ProjectStatus> statuses(static_cast<size_t>(count));
    std::atomic<int> next {0};
    // Shared modules and the common output folder are looked up once for all.
    FileSystemCache cache;
    // Each evaluation waits on the file system far more than it computes.
    const auto work = [&] {
        for (int i = next++; i < count; i = next++) {
            const ProjectEntry &entry = list.entryAt(first + i);
            statuses[size_t(i)] = evaluateProject(cache, entry.projectFile(), entry.subItem(ExecutableTime));
        }
    };
    const int threads = std::clamp(count / 64, 1, QThread::idealThreadCount());
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &thread : pool)
        thread.join();

    QString lastFolder;
    for (int i = 0; i < count; ++i) {
        applyStatus(list, first + i, statuses[size_t(i)]);
        if (statuses[size_t(i)].outcome == ProjectStatus::Outcome::Evaluated)
            lastFolder = statuses[size_t(i)].folder;
    }
    return lastFolder;
}

QString projectFileOfKey(const QString &key, const QString &listFolder)
{
    const bool driveOrShare = (key.size() >= 2 && key[1] == u':' && key[0].isLetter()) || key.startsWith(u"\\\\");
    if (listFolder.isEmpty() || key.isEmpty() || QDir::isAbsolutePath(key) || driveOrShare)
        return QString();
    return QDir::toNativeSeparators(QDir::cleanPath(resolveAgainst(listFolder, hostPath(key))));
}

bool loadEntries(ProjectListModel &list, const QList<CompileListLine> &lines,
                 const std::function<void(qsizetype, qsizetype)> &progress, const QString &listFolder)
{
    const auto report = [&](qsizetype done) {
        if (progress)
            progress(std::min(done, lines.size()), lines.size());
    };
    const auto findOrAppend = [&](const CompileListLine &line, bool &full) {
        const int row = list.find(line.key);
        if (row >= 0)
            return row;
        const int appended = list.append(line.key, line.text, projectFileOfKey(line.key, listFolder));
        if (appended < 0)
            full = true;
        return appended;
    };

    bool full = false;
    const bool allAbsolute = std::all_of(lines.begin(), lines.end(), [&](const CompileListLine &line) {
        return QDir::isAbsolutePath(line.key) || !projectFileOfKey(line.key, listFolder).isEmpty();
    });
    if (allAbsolute) {
        // A repeated absolute key would only give the same result again: the
        // entries come in first, then are evaluated in blocks on all cores.
        for (const CompileListLine &line : lines)
            findOrAppend(line, full);
        constexpr int kBlock = 2048;
        for (int first = 0; first < list.count(); first += kBlock) {
            evaluateEntries(list, first, std::min(first + kBlock, list.count()) - 1);
            report(first + kBlock);
        }
    } else {
        FileSystemCache cache;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int row = findOrAppend(lines[i], full);
            if (row >= 0)
                evaluateEntry(list, row, &cache);
            report(i + 1);
        }
    }
    return !full;
}

} // namespace vbfleet

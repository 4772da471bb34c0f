#include "evaluation/BulkEvaluation.h"

#include "evaluation/ProjectEvaluator.h"
#include "project/ProjectFile.h"
#include "list/ProjectListModel.h"
#include "services/FileSystemCache.h"
#include "services/PathService.h"

#include <QDateTime>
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

namespace {

// QDir::isAbsolutePath with the common case first: a load asks it three
// times per key.
bool isAbsolute(const QString &path)
{
#ifndef Q_OS_WIN
    if (path.startsWith(u'/'))
        return true;
#endif
    return QDir::isAbsolutePath(path);
}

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
                            const QHash<QString, int> &byName)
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
        const StatusReason reason {StatusReason::Kind::SourceNewer, hostPath(name),
                                   QDir::cleanPath(resolveAgainst(used.subItem(Folder), used.subItem(Executable))),
                                   time.toSecsSinceEpoch(), since.toSecsSinceEpoch()};
        std::array<QString, 5> subItems = entry.subItems;
        subItems[size_t(StatusMark - 1)] = kNeedsCompileMark;
        list.setEvaluated(row, EntryIcon::NeedsCompile, subItems, reason);
        return;
    }
}

} // namespace

void evaluateEntry(ProjectListModel &list, int row, FileSystemCache *cache, const EvaluationOptions *options)
{
    if (row < 0 || row >= list.count())
        return;
    const ProjectEntry &entry = list.entryAt(row);
    const EvaluationOptions given = options ? *options : EvaluationOptions();
    FileSystemCache own;
    const ProjectStatus status
        = evaluateProject(cache ? *cache : own, entry.projectFile(), entry.subItem(ExecutableTime), given);
    applyStatus(list, row, status);
    if (!status.referencedNames.isEmpty())
        markByListedReferences(list, row, status.referencedNames, executablesByName(list));
    if (status.outcome == ProjectStatus::Outcome::Evaluated)
        QDir::setCurrent(status.folder);
}

void evaluateEntries(ProjectListModel &list, int first, int last, const EvaluationOptions *options)
{
    if (!keysAreAbsolute(list, first, last)) {
        // The cache keys paths by their absolute form, so it stays right
        // while the current folder moves from project to project.
        FileSystemCache cache;
        for (int row = first; row <= last; ++row)
            evaluateEntry(list, row, &cache, options);
        return;
    }
    const QString folder = evaluateRows(list, first, last, options);
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
}

bool keysAreAbsolute(const ProjectListModel &list, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        if (!isAbsolute(list.entryAt(row).projectFile()))
            return false;
    }
    return true;
}

QString evaluateRows(ProjectListModel &list, int first, int last, const EvaluationOptions *options)
{
    const EvaluationOptions given = options ? *options : EvaluationOptions();
    const int count = last - first + 1;
    if (count <= 0)
        return QString();
    std::vector<ProjectStatus> statuses(static_cast<size_t>(count));
    std::atomic<int> next {0};
    const int threads = std::clamp(count / 64, 1, QThread::idealThreadCount());
    // Shared modules and the common output folder are looked up once for all.
    FileSystemCache cache(threads > 1 ? FileSystemCache::Sharing::Threads : FileSystemCache::Sharing::OneThread);
    // Each evaluation waits on the file system far more than it computes.
    const auto work = [&] {
        for (int i = next++; i < count; i = next++) {
            const ProjectEntry &entry = list.entryAt(first + i);
            statuses[size_t(i)] = evaluateProject(cache, entry.projectFile(), entry.subItem(ExecutableTime), given);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &thread : pool)
        thread.join();

    QString lastFolder;
    bool referenced = false;
    for (int i = 0; i < count; ++i) {
        applyStatus(list, first + i, statuses[size_t(i)]);
        if (statuses[size_t(i)].outcome == ProjectStatus::Outcome::Evaluated)
            lastFolder = statuses[size_t(i)].folder;
        referenced = referenced || !statuses[size_t(i)].referencedNames.isEmpty();
    }
    // Once every executable time is known, the references between the list's
    // own projects can be compared.
    if (referenced) {
        const QHash<QString, int> byName = executablesByName(list);
        for (int i = 0; i < count; ++i) {
            if (!statuses[size_t(i)].referencedNames.isEmpty())
                markByListedReferences(list, first + i, statuses[size_t(i)].referencedNames, byName);
        }
    }
    return lastFolder;
}

QString projectFileOfKey(const QString &key, const QString &listFolder)
{
    const bool driveOrShare = (key.size() >= 2 && key[1] == u':' && key[0].isLetter()) || key.startsWith(u"\\\\");
    if (listFolder.isEmpty() || key.isEmpty() || isAbsolute(key) || driveOrShare)
        return QString();
    return QDir::toNativeSeparators(QDir::cleanPath(resolveAgainst(listFolder, hostPath(key))));
}

bool loadEntries(ProjectListModel &list, const QList<CompileListLine> &lines,
                 const std::function<void(qsizetype, qsizetype)> &progress, const QString &listFolder,
                 const EvaluationOptions *options)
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
        return isAbsolute(line.key) || !projectFileOfKey(line.key, listFolder).isEmpty();
    });
    if (allAbsolute) {
        // A repeated absolute key would only give the same result again: the
        // entries come in first, then are evaluated in blocks on all cores.
        for (const CompileListLine &line : lines)
            findOrAppend(line, full);
        // References between the list's projects are compared once all of
        // them are known: then the list is one block.
        const int kBlock = options && options->checkReferences ? std::max(list.count(), 1) : 2048;
        for (int first = 0; first < list.count(); first += kBlock) {
            evaluateEntries(list, first, std::min(first + kBlock, list.count()) - 1, options);
            report(first + kBlock);
        }
    } else {
        FileSystemCache cache;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int row = findOrAppend(lines[i], full);
            if (row >= 0)
                evaluateEntry(list, row, &cache, options);
            report(i + 1);
        }
    }
    return !full;
}

} // namespace vbfleet

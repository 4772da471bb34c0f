#include "evaluation/ProjectEvaluator.h"

#include "evaluation/TimeText.h"
#include "project/ProjectFile.h"
#include "project/ProjectReferences.h"
#include "services/FileSystem.h"
#include "services/FileSystemCache.h"
#include "services/PathService.h"
#include "text/Messages.h"
#include "text/TextLines.h"

#include <QDir>

#include <algorithm>

namespace vbfleet {

QString reasonKindName(StatusReason::Kind kind)
{
    switch (kind) {
    case StatusReason::Kind::None:
        break;
    case StatusReason::Kind::MissingExe:
        return QStringLiteral("missing-exe");
    case StatusReason::Kind::ProjectNewer:
        return QStringLiteral("project-newer");
    case StatusReason::Kind::SourceNewer:
        return QStringLiteral("source-newer");
    }
    return QString();
}

QString reasonText(const StatusReason &reason, msg::For reader)
{
    switch (reason.kind) {
    case StatusReason::Kind::None:
        break;
    case StatusReason::Kind::MissingExe:
        return reason.name.isEmpty() ? msg::kNoExecutableName(reader) : msg::executableNotFound(reason.name, reader);
    case StatusReason::Kind::ProjectNewer:
    case StatusReason::Kind::SourceNewer:
        return msg::newerThanExecutable(reason.name, fullTimeText(reason.time), reader);
    }
    return QString();
}

void ProjectStatus::applyTo(ProjectEntry &entry) const
{
    entry.icon = icon;
    switch (outcome) {
    case Outcome::Missing:
        for (int n = Folder; n <= ExecutableTime; ++n)
            entry.subItem(n).clear();
        entry.subItem(StatusMark).clear();
        entry.reason = StatusReason();
        break;
    case Outcome::Unreadable:
        break;
    case Outcome::Evaluated:
        entry.subItem(StatusMark) = mark;
        entry.subItem(Folder) = folder;
        entry.subItem(ProjectTime) = projectTime;
        entry.subItem(Executable) = exePath;
        entry.subItem(ExecutableTime) = exeTime;
        entry.reason = reason;
        break;
    }
}

namespace {
// Lines are short: a plain loop costs less than the general search.
qsizetype indexIn(QStringView text, char16_t c)
{
    const QChar *p = text.constData();
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        if (p[i].unicode() == c)
            return i;
    }
    return -1;
}

struct SourceValue {
    QStringView text; // empty when the line names no file
    bool plainName = false; // no separator, no NUL, not "." or "..": a name in the project's folder
};

// One pass over the value tells both whether it is quoted and whether it
// is a plain name: this runs for every line of every project.
SourceValue sourceValueShapeOf(QStringView line)
{
    const qsizetype eq = indexIn(line, u'=');
    if (eq < 0)
        return SourceValue();
    QStringView value = line.mid(eq + 1);
    const qsizetype semi = indexIn(value, u';');
    if (semi >= 0)
        value = value.mid(semi + 1);
    value = trimSpaces(value);
    if (value.isEmpty())
        return SourceValue();
    bool plain = true;
    bool dots = true;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // A quoted value ("App.exe", "frmMain") never names a file to look up.
        if (u == u'"')
            return SourceValue();
        if (u == u'/' || u == u'\\' || u == 0)
            plain = false;
        dots = dots && u == u'.';
    }
    return SourceValue {value, plain && (!dots || value.size() > 2)};
}

QStringView sourceValueOf(QStringView line)
{
    return sourceValueShapeOf(line).text;
}

// resolveAgainst(folder, hostPath(value)), built in one piece: this runs
// for every line of every project.
QString resolvedValue(const QString &folder, QStringView value)
{
#ifdef Q_OS_WIN
    return resolveAgainst(folder, hostPath(value.toString()));
#else
    const bool absolute = value.front() == u'/' || value.front() == u'\\';
    const bool separator = !absolute && !folder.isEmpty() && !folder.endsWith(u'/');
    const qsizetype start = (absolute ? 0 : folder.size()) + (separator ? 1 : 0);
    QString path(start + value.size(), Qt::Uninitialized);
    QChar *p = path.data();
    if (!absolute)
        std::copy_n(folder.constData(), folder.size(), p);
    if (separator)
        p[start - 1] = u'/';
    const QChar *v = value.constData();
    for (qsizetype i = 0; i < value.size(); ++i)
        p[start + i] = v[i] == u'\\' ? QChar(u'/') : v[i];
    return path;
#endif
}
} // namespace

QString sourceValue(QStringView line)
{
    return sourceValueOf(line).toString();
}

namespace {

// Calls found(value, file) for each file a line names that is newer than
// time, until it returns false. Names resolve against here's folder, and
// plain names are looked up through it.
template<typename Fn>
void scanNewer(FileSystemCache &cache, FileSystemCache::InFolder &here, QStringView content, qint64 time, Fn &&found)
{
    const QString &folder = here.folder();
    // The folder is checked for "." and ".." once, not with every value.
    const qsizetype cleanPrefix = FileSystemCache::cleanPrefixOf(folder);
    const bool plainNames = here.takesPlainNames();
    forEachLine(content, [&](QStringView line) {
        const SourceValue source = sourceValueShapeOf(line);
        const QStringView value = source.text;
        if (value.isEmpty())
            return true;
        // Most values name a file beside the project: only its time is
        // needed, and the path only of the one that is newer.
        if (plainNames && source.plainName) {
            const FileSystemCache::Stamp stamp = here.stamp(value);
            if (stamp.found && stamp.time > time)
                return found(hostPath(value.toString()), here.file(value));
            return true;
        }
        const bool absolute = value.front() == u'/' || value.front() == u'\\';
        const FileSystemCache::File file = cache.file(resolvedValue(folder, value), absolute ? 0 : cleanPrefix);
        if (file.found && file.time > time)
            return found(hostPath(value.toString()), file);
        return true;
    });
}

StatusReason sourceReason(const QString &named, const FileSystemCache::File &file, qint64 since)
{
    return StatusReason {StatusReason::Kind::SourceNewer, named, file.path, file.time, since};
}

} // namespace

namespace {
std::optional<StatusReason> firstNewerSource(FileSystemCache &cache, FileSystemCache::InFolder &here,
                                             QStringView content, qint64 time)
{
    std::optional<StatusReason> first;
    scanNewer(cache, here, content, time, [&](const QString &named, const FileSystemCache::File &file) {
        first = sourceReason(named, file, time);
        return false;
    });
    return first;
}
} // namespace

std::optional<StatusReason> firstNewerSource(FileSystemCache &cache, QStringView content, const QString &folder,
                                             qint64 time)
{
    FileSystemCache::InFolder here(cache, folder);
    return firstNewerSource(cache, here, content, time);
}

std::optional<StatusReason> newestNewerSource(FileSystemCache &cache, QStringView content, const QString &folder,
                                              qint64 time)
{
    std::optional<StatusReason> newest;
    FileSystemCache::InFolder here(cache, folder);
    scanNewer(cache, here, content, time, [&](const QString &named, const FileSystemCache::File &file) {
        if (!newest || file.time > newest->time)
            newest = sourceReason(named, file, time);
        return true;
    });
    return newest;
}

bool hasNewerSource(QStringView content, const QString &folder, qint64 time)
{
    FileSystemCache cache;
    return firstNewerSource(cache, content, folder, time).has_value();
}

bool hasNewerSource(const QString &projectPath, qint64 time)
{
    const std::optional<QString> content = readProjectFile(projectPath);
    if (!content)
        return false;
    return hasNewerSource(*content, PathService::folderOf(projectPath), time);
}

StatusReason explainReason(const QString &projectPath, const StatusReason &kept)
{
    if (kept.kind != StatusReason::Kind::SourceNewer)
        return kept;
    FileSystemCache cache;
    const FileSystemCache::File project = cache.file(projectPath);
    const std::optional<QString> content = project.found ? readProjectFile(project.path) : std::nullopt;
    if (!content)
        return kept;
    const std::optional<StatusReason> newest
        = newestNewerSource(cache, *content, PathService::folderOf(project.path), kept.since);
    // The files may have changed since: keep what the evaluation saw then.
    return newest ? *newest : kept;
}

ProjectStatus evaluateProject(const QString &projectPath, const QString &previousExeTime)
{
    FileSystemCache cache;
    return evaluateProject(cache, projectPath, previousExeTime);
}

namespace {
// The files that Reference= and Object= lines name, newer than the
// executable. Every name is also left for the list to match against what its
// projects build: a copy found at the reference's path may be a stale one
// committed beside the project, while the list builds the real file.
std::optional<StatusReason> newerReference(FileSystemCache &cache, QStringView content, const QString &folder,
                                           qint64 time, QStringList &names)
{
    std::optional<StatusReason> newer;
    forEachLine(content, [&](QStringView line) {
        const ReferencedFile ref = referencedFile(line);
        if (ref.kind != ReferencedFile::Kind::Output)
            return true;
        names << ref.path;
        const QString named = hostPath(ref.path);
        const FileSystemCache::File file = cache.file(resolveAgainst(folder, named));
        if (file.found && file.time > time) {
            newer = sourceReason(named, file, time);
            return false;
        }
        return true;
    });
    return newer;
}
} // namespace

ProjectStatus evaluateProject(FileSystemCache &cache, const QString &projectPath, const QString &previousExeTime,
                              const EvaluationOptions &options)
{
    ProjectStatus status;
    // The project's folder is opened once: the file is read through it, and
    // the names beside it are looked up through it.
    FileSystemCache::File project;
    std::optional<QByteArray> bytes;
    std::optional<FileSystemCache::InFolder> here;
    if (FileSystemCache::InFolder::takesPath(projectPath)) {
        here.emplace(cache, PathService::folderOf(projectPath));
        bytes = here->read(PathService::fileNameOf(projectPath), kMaxProjectFileBytes, project);
    } else {
        project = cache.file(projectPath);
        if (project.found)
            bytes = fs::readSmallFile(project.path, kMaxProjectFileBytes);
    }
    if (!project.found) {
        status.outcome = ProjectStatus::Outcome::Missing;
        status.icon = EntryIcon::Missing;
        // A folder that is there but could not be read is told apart from
        // one that is not there: the marks are the same, the message is not.
        if (here && (here->folderError() != 0 || here->unreadable()))
            status.unreadableFolder = here->folder();
        return status;
    }

    status.icon = EntryIcon::Present;
    if (!bytes) {
        status.outcome = ProjectStatus::Outcome::Unreadable;
        return status;
    }
    DecodedText decoded = decodeProjectFile(*bytes);
    if (!decoded.lossless)
        status.undecoded = UndecodedFile {project.path, decoded.encoding};
    const QString content = std::move(decoded.text);

    // The key as the user gave it is shown; its values resolve against the
    // folder as the file system spells it.
    const QString diskFolder = PathService::folderOf(project.path);
    if (here && here->folder() == diskFolder) {
        here->noteFolder();
    } else {
        cache.noteFolder(diskFolder);
        here.emplace(cache, diskFolder);
    }
    status.outcome = ProjectStatus::Outcome::Evaluated;
    const ProjectOutput output = readProjectOutput(content).inOutDir(options.outDir);
    status.folder = PathService::folderOf(projectPath);
    LocalTime projectTime = localTime(project.time);
    status.projectTime = std::move(projectTime.text);
    status.exePath = output.displayPath();

    const FileSystemCache::File exe = cache.file(output.resolvedPath(diskFolder));
    LocalTime exeTime;
    if (exe.found) {
        exeTime = localTime(exe.time);
        status.exeTime = std::move(exeTime.text);
    } else {
        status.exeTime = previousExeTime;
    }

    // The project file counts to the minute, the files it names to the second.
    // Minutes compare as numbers: the texts run backwards in the hour that
    // repeats when daylight saving ends, and sort the year 10000 first.
    if (!exe.found) {
        status.reason
            = StatusReason {StatusReason::Kind::MissingExe, status.exePath,
                            output.exeName.isEmpty() ? QString() : QDir::cleanPath(output.resolvedPath(status.folder))};
    } else if (projectTime.minute > exeTime.minute) {
        status.reason = StatusReason {StatusReason::Kind::ProjectNewer, PathService::fileNameOf(projectPath),
                                      project.path, project.time};
    } else if (std::optional<StatusReason> newer = firstNewerSource(cache, *here, content, exe.time)) {
        status.reason = *newer;
    } else if (options.checkReferences) {
        if (std::optional<StatusReason> ref
            = newerReference(cache, content, diskFolder, exe.time, status.referencedNames)) {
            status.reason = *ref;
            status.referencedNames.clear();
        }
    }
    if (status.reason.kind != StatusReason::Kind::None) {
        status.mark = kNeedsCompileMark;
        status.icon = EntryIcon::NeedsCompile;
    }
    return status;
}

} // namespace vbfleet

#include "build/ProjectEvaluator.h"

#include "build/CompilerOutput.h"
#include "build/ProjectFile.h"
#include "build/TimeText.h"
#include "services/FileSystem.h"
#include "services/PathService.h"

namespace vbfleet {

void ProjectStatus::applyTo(ProjectEntry &entry) const
{
    entry.icon = icon;
    switch (outcome) {
    case Outcome::Missing:
        for (int n = Folder; n <= ExecutableTime; ++n)
            entry.subItem(n).clear();
        entry.subItem(StatusMark).clear();
        break;
    case Outcome::Unreadable:
        break;
    case Outcome::Evaluated:
        entry.subItem(StatusMark) = mark;
        entry.subItem(Folder) = folder;
        entry.subItem(ProjectTime) = projectTime;
        entry.subItem(Executable) = exePath;
        entry.subItem(ExecutableTime) = exeTime;
        break;
    }
}

QString sourceValue(QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return QString();
    QStringView value = line.mid(eq + 1);
    const qsizetype semi = value.indexOf(u';');
    if (semi >= 0)
        value = value.mid(semi + 1);
    value = trimSpaces(value);
    // A quoted value ("App.exe", "frmMain") never names a file to look up.
    if (value.isEmpty() || value.contains(u'"'))
        return QString();
    return value.toString();
}

bool hasNewerSource(QStringView content, const QString &folder, qint64 time)
{
    bool newer = false;
    forEachLine(content, [&](QStringView line) {
        const QString value = sourceValue(line);
        if (value.isEmpty())
            return true;
        const std::optional<qint64> t = fs::fileTime(resolveAgainst(folder, hostPath(value)));
        if (t && *t > time) {
            newer = true;
            return false;
        }
        return true;
    });
    return newer;
}

bool hasNewerSource(const QString &projectPath, qint64 time)
{
    const std::optional<QString> content = readProjectFile(projectPath);
    if (!content)
        return false;
    return hasNewerSource(*content, PathService::folderOf(projectPath), time);
}

ProjectStatus evaluateProject(const QString &projectPath, const QString &previousExeTime)
{
    ProjectStatus status;
    const std::optional<qint64> projectTime = fs::fileTime(projectPath);
    if (!projectTime) {
        status.outcome = ProjectStatus::Outcome::Missing;
        status.icon = EntryIcon::Missing;
        return status;
    }

    status.icon = EntryIcon::Present;
    const std::optional<QString> content = readProjectFile(projectPath);
    if (!content) {
        status.outcome = ProjectStatus::Outcome::Unreadable;
        return status;
    }

    status.outcome = ProjectStatus::Outcome::Evaluated;
    const ProjectOutput output = readProjectOutput(*content);
    status.folder = PathService::folderOf(projectPath);
    status.projectTime = fullTimeText(*projectTime);
    status.exePath = output.displayPath();

    const std::optional<qint64> exeTime = fs::fileTime(output.resolvedPath(status.folder));
    status.exeTime = exeTime ? fullTimeText(*exeTime) : previousExeTime;

    // The project file counts to the minute, the files it names to the second.
    const QString projectMinute = status.projectTime.left(16);
    const QString exeMinute = exeTime ? status.exeTime.left(16) : QString();
    if (projectMinute > exeMinute || hasNewerSource(*content, status.folder, *exeTime)) {
        status.mark = kNeedsCompileMark;
        status.icon = EntryIcon::NeedsCompile;
    }
    return status;
}

} // namespace vbfleet

/*
 * Turns a group file into the list of project paths it names. One FileSystemCache serves the
 * lookups of the group and of its projects for the length of a call. Each matching line has its
 * value cleaned, resolved against the group's folder and looked up before repeats are dropped.
 */
#include "project/ProjectGroup.h"

#include "project/ProjectFile.h"
#include "services/FileSystemCache.h"
#include "services/PathService.h"
#include "text/TextLines.h"

#include <QDir>
#include <QSet>

namespace vbfleet {

bool isProjectGroup(const QString &path)
{
    return PathService::extensionOf(path).compare(u"vbg", Qt::CaseInsensitive) == 0;
}

std::optional<QStringList> readProjectGroup(const QString &groupPath, std::optional<UndecodedFile> *undecoded)
{
    FileSystemCache cache;
    const FileSystemCache::File group = cache.file(groupPath);
    // Group files are small text files in the same code pages as project files.
    const std::optional<DecodedText> decoded = group.found ? readDecodedProjectFile(group.path) : std::nullopt;
    if (!decoded)
        return std::nullopt;
    // Written only after a lossy decoding; otherwise the caller's value stays as it was.
    if (undecoded != nullptr && !decoded->lossless)
        *undecoded = UndecodedFile {group.path, decoded->encoding};
    const QString *content = &decoded->text;
    const QString folder = PathService::folderOf(group.path);

    QStringList projects;
    QSet<QString> seen;
    forEachLine(*content, [&](QStringView line) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return true;
        const QStringView key = trimSpaces(line.left(eq));
        if (key.compare(u"Project", Qt::CaseInsensitive) != 0
            && key.compare(u"StartupProject", Qt::CaseInsensitive) != 0)
            return true;
        QString value = trimSpaces(line.mid(eq + 1)).toString();
        value.remove(u'"');
        // Tested after the quotes are gone, so a value of "" is skipped too.
        if (value.isEmpty())
            return true;
        const QString written = QDir::cleanPath(resolveAgainst(folder, hostPath(value)));
        const FileSystemCache::File project = cache.file(written);
        // A project that is not found stays in the list under its resolved path.
        const QString path = QDir::toNativeSeparators(project.found ? project.path : written);
        // Spellings that differ only in letter case count as one project, and the first one met is
        // kept.
        const QString identity = QDir::cleanPath(path).toCaseFolded();
        if (!seen.contains(identity)) {
            seen.insert(identity);
            projects << path;
        }
        return true;
    });
    return projects;
}

} // namespace vbfleet

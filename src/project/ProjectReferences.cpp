/*
 * Works out which projects of a set use the output of which others. A first pass reads the project
 * files and indexes them by their own path, by the path of their output and by its bare file name.
 * A second pass parses the kept contents line by line with referencedFile and looks each result up
 * in those indexes. It has to wait for the first, since a project may name one that comes later in
 * the list.
 */
#include "project/ProjectReferences.h"

#include "project/ProjectFile.h"
#include "services/FileSystemCache.h"
#include "services/PathService.h"
#include "text/TextLines.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace vbfleet {

namespace {

// The "=" must follow the key at once: "Reference=x" matches, "References=x" does not. The size
// test comes first and keeps line[key.size()] in range.
bool startsWithKey(QStringView line, QLatin1StringView key)
{
    return line.size() > key.size() && line[key.size()] == u'='
        && line.left(key.size()).compare(key, Qt::CaseInsensitive) == 0;
}

// Paths of one file compare alike whatever their letter case and "..": a
// reference written on Windows names the output as Windows would find it.
QString identity(const QString &folder, const QString &path)
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(resolveAgainst(folder, hostPath(path))).toCaseFolded();
}

QString fileNameIdentity(const QString &path)
{
    return PathService::fileNameOf(hostPath(path)).toCaseFolded();
}

} // namespace

ReferencedFile referencedFile(QStringView line)
{
    ReferencedFile ref;
    line = trimSpaces(line);
    if (startsWithKey(line, QLatin1StringView("Reference"))) {
        // 10 is the length of "Reference=", so "Reference=*\Alib.vbp" leaves "*\Alib.vbp", and
        // mid(3) below leaves "lib.vbp".
        const QStringView value = trimSpaces(line.mid(10));
        if (value.startsWith(u"*\\A", Qt::CaseInsensitive)) {
            ref.kind = ReferencedFile::Kind::Project;
            ref.path = trimSpaces(value.mid(3)).toString();
        } else {
            // *\G{guid}#version#lcid#path#description: the description may hold "#".
            const QList<QStringView> parts = value.split(u'#');
            // "*\G{guid}#2.0#0#a.dll#Name" splits into five parts with the path at index 3; a "#"
            // in the description only adds parts behind it.
            if (parts.size() >= 4) {
                ref.kind = ReferencedFile::Kind::Output;
                ref.path = trimSpaces(parts[3]).toString();
            }
        }
    } else if (startsWithKey(line, QLatin1StringView("Object"))) {
        // {guid}#version#lcid; file.ocx
        const QStringView value = line.mid(7);
        const qsizetype semi = value.indexOf(u';');
        if (semi >= 0) {
            ref.kind = ReferencedFile::Kind::Output;
            ref.path = trimSpaces(value.mid(semi + 1)).toString();
        }
    }
    // Resets the kind as well, so a result other than None has a path that is neither empty nor
    // quoted.
    if (ref.path.isEmpty() || ref.path.contains(u'"'))
        ref = ReferencedFile();
    return ref;
}

QList<QList<int>> projectDependencies(const QStringList &projectPaths)
{
    const qsizetype count = projectPaths.size();
    QList<QList<int>> dependencies(count);
    QList<QString> contents(count);
    QHash<QString, int> byProject; // project file → index
    QHash<QString, QList<int>> byOutput; // output path → indexes that build it
    QHash<QString, QList<int>> byFileName; // output file name → indexes that build it
    FileSystemCache cache; // keys may name their files in another letter case

    for (qsizetype i = 0; i < count; ++i) {
        const QString &path = projectPaths[i];
        const QString folder = PathService::folderOf(path);
        // Entered before the file is read, so a project that can't be read is still found as a
        // target. If a path occurs twice, the later index replaces the earlier one.
        byProject.insert(identity(QString(), path), int(i));
        const FileSystemCache::File file = cache.file(path);
        const std::optional<QString> content = file.found ? readProjectFile(file.path) : std::nullopt;
        if (!content)
            continue;
        contents[i] = *content;
        const ProjectOutput output = readProjectOutput(*content);
        if (output.exeName.isEmpty())
            continue;
        // A list, as several projects may build the same output path; a reference to it then
        // depends on all of them.
        byOutput[identity(QString(), output.resolvedPath(folder))].append(int(i));
        byFileName[fileNameIdentity(output.exeName)].append(int(i));
    }

    for (qsizetype i = 0; i < count; ++i) {
        const QString folder = PathService::folderOf(projectPaths[i]);
        QList<int> &deps = dependencies[i];
        forEachLine(contents[i], [&](QStringView line) {
            const ReferencedFile ref = referencedFile(line);
            switch (ref.kind) {
            case ReferencedFile::Kind::None:
                break;
            case ReferencedFile::Kind::Project:
                if (const auto it = byProject.constFind(identity(folder, ref.path)); it != byProject.cend())
                    deps.append(*it);
                break;
            case ReferencedFile::Kind::Output: {
                // The path first; a bare name (Object= lines, or a reference
                // written on another machine) counts when one project builds it.
                const auto it = byOutput.constFind(identity(folder, ref.path));
                if (it != byOutput.cend()) {
                    deps += *it;
                } else if (const auto named = byFileName.constFind(fileNameIdentity(ref.path));
                           named != byFileName.cend() && named->size() == 1) {
                    // With two builders of the same file name the reference stays unresolved, as
                    // the name alone can't tell them apart.
                    deps += *named;
                }
                break;
            }
            }
            return true;
        });
        // std::unique drops only neighbouring duplicates, so the sort must come first: 3, 1, 3
        // becomes 1, 3.
        std::sort(deps.begin(), deps.end());
        deps.erase(std::unique(deps.begin(), deps.end()), deps.end());
        deps.removeAll(int(i));
    }
    return dependencies;
}

} // namespace vbfleet

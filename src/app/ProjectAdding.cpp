#include "app/ProjectAdding.h"

#include "project/ProjectGroup.h"
#include "services/PathService.h"

namespace vbfleet {

namespace {
QList<CompileListLine> linesOfGroup(const QStringList &projects)
{
    QList<CompileListLine> lines;
    for (const QString &project : projects)
        lines.append({project, PathService::fileNameOf(project)});
    return lines;
}
} // namespace

AddedProjects addProjects(ListDocument &document, const QString &path, const QString &text,
                          const std::function<void(int row)> &evaluate)
{
    const QList<CompileListLine> projects = isProjectGroup(path)
        ? linesOfGroup(document.groupProjects(path).value_or(QStringList()))
        : QList<CompileListLine> {{path, text}};
    AddedProjects result;
    for (const CompileListLine &project : projects) {
        const int row = document.add(project.key, project.text);
        if (row == ListDocument::kKeyDoesNotFit) {
            result.leftOut.append(project.key);
            continue;
        }
        if (row < 0) {
            result.full = true;
            continue;
        }
        evaluate(row);
        result.added = true;
    }
    return result;
}

} // namespace vbfleet

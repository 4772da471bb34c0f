#include "cli/ListArgument.h"

#include "cli/Console.h"
#include "evaluation/BulkEvaluation.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"
#include "project/ProjectGroup.h"
#include "services/PathService.h"
#include "text/Messages.h"

#include <QFileInfo>

namespace vbfleet::cli {

std::optional<ListLines> readListLines(const QString &path)
{
    // A folder or a device is there but is no list: that is said with the reason.
    if (!QFileInfo::exists(path)) {
        printError(msg::noSuchFile(path));
        return std::nullopt;
    }
    ListLines result;
    if (isProjectGroup(path)) {
        const std::optional<QStringList> projects = readProjectGroup(path);
        if (!projects) {
            printError(msg::cannotReadList(path, QString()));
            return std::nullopt;
        }
        for (const QString &project : *projects)
            result.lines.append({project, PathService::fileNameOf(project)});
        return result;
    }
    QString reason;
    const std::optional<DecodedText> content = readCompileList(path, &reason);
    if (!content) {
        printError(msg::cannotReadList(path, reason));
        return std::nullopt;
    }
    result.lines = parseCompileList(content->text);
    result.folder = QFileInfo(path).absolutePath();
    if (!content->lossless)
        result.undecodedList = UndecodedFile {path, content->encoding};
    return result;
}

bool loadList(const QString &path, ProjectListModel &list, const EvaluationOptions &options)
{
    undecoded::take();
    const std::optional<ListLines> read = readListLines(path);
    if (!read)
        return false;
    if (!loadEntries(list, read->lines, {}, read->folder, &options))
        printError(msg::listFull(ProjectListModel::kMaxEntries));
    // Said once, after the load: the list first, then the files it named.
    QList<UndecodedFile> undecodedFiles = undecoded::take();
    if (read->undecodedList)
        undecodedFiles.prepend(*read->undecodedList);
    if (!undecodedFiles.isEmpty())
        printError(undecodedFilesMessage(undecodedFiles, read->undecodedList.has_value()));
    return true;
}

} // namespace vbfleet::cli

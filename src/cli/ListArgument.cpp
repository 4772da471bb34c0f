#include "cli/ListArgument.h"

#include "cli/Console.h"
#include "evaluation/EvaluationPass.h"
#include "text/Messages.h"

namespace vbfleet::cli {

std::optional<ListDocument::Source> readListLines(const QString &path)
{
    Result failure = Result::ok();
    std::optional<ListDocument::Source> source = ListDocument::read(path, &failure);
    if (!source)
        printError(failure.message());
    return source;
}

bool loadList(const QString &path, ListDocument &document, const EvaluationOptions &options)
{
    const ListDocument::LoadResult loaded
        = document.load(path, [&](ProjectListModel &list, const QString &folder) {
              return evaluateList(list, EvaluationPass {folder, options}).undecoded;
          });
    if (!loaded.result) {
        printError(loaded.result.message());
        return false;
    }
    if (loaded.full)
        printError(msg::listFull(ProjectListModel::kMaxEntries));
    // Said once, after the load: the list first, then the files it named.
    if (!loaded.undecodedReport.isEmpty())
        printError(loaded.undecodedReport);
    return true;
}

} // namespace vbfleet::cli

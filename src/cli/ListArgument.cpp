#include "cli/ListArgument.h"

#include "cli/Console.h"
#include "cli/Options.h"
#include "evaluation/EvaluationPass.h"
#include "list/ProjectListModel.h"
#include "text/Messages.h"

#include <QCoreApplication>
#include <QSet>

namespace vbfleet::cli {

namespace {

// A list cut to the entries the window holds would be answered for only
// part of its projects: refused as a list that cannot be read.
void sayTooLong(const QString &file)
{
    printError(
        msg::cannotReadList(file,
                            QCoreApplication::translate(
                                "vbfleet", "一覧に入るプロジェクトは%1件までです。このリストにはそれより多くあります")
                                .arg(ProjectListModel::kMaxEntries)));
}

} // namespace

std::optional<ListDocument::Source> readListLines(const QString &path)
{
    Result failure = Result::ok();
    std::optional<ListDocument::Source> source = ListDocument::read(path, &failure);
    if (!source) {
        printError(failure.message());
        return source;
    }
    // Counted as the list counts its entries: a key given twice is one.
    if (!fitsInList(*source))
        return std::nullopt;
    return source;
}

bool fitsInList(const ListDocument::Source &source)
{
    QSet<QString> keys;
    keys.reserve(std::min<qsizetype>(source.lines.size(), ProjectListModel::kMaxEntries + 1));
    for (const CompileListLine &line : source.lines) {
        keys.insert(ProjectListModel::indexKey(line.key));
        if (keys.size() > ProjectListModel::kMaxEntries) {
            sayTooLong(source.file);
            return false;
        }
    }
    return true;
}

void sayUnreadableFolders(const PassResult &pass)
{
    for (qsizetype i = 0; i < pass.unreadableFolders.size(); ++i) {
        const bool last = i + 1 == pass.unreadableFolders.size();
        printError(msg::folderUnreadable(pass.unreadableFolders[i], last ? pass.moreUnreadableFolders : 0));
    }
}

EvaluationOptions evaluationOptions(const Options &options)
{
    EvaluationOptions evaluation;
    evaluation.checkReferences = options.references;
    evaluation.outDir = options.outDir;
    return evaluation;
}

bool loadList(const QString &path, ListDocument &document, const EvaluationOptions &options)
{
    PassResult pass;
    const ListDocument::LoadResult loaded = document.load(path, [&](ProjectListModel &list, const QString &folder) {
        pass = evaluateList(list, EvaluationPass {folder, options});
        return pass.undecoded;
    });
    if (!loaded.result) {
        printError(loaded.result.message());
        return false;
    }
    if (loaded.full) {
        sayTooLong(loaded.file);
        return false;
    }
    // Said once, after the load: the list first, then the files it named.
    if (!loaded.undecodedReport.isEmpty())
        printError(loaded.undecodedReport);
    sayUnreadableFolders(pass);
    return true;
}

} // namespace vbfleet::cli

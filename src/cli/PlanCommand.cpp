// --plan: the entries to compile, in units that can be built apart.
#include "cli/Commands.h"

#include "cli/Console.h"
#include "cli/ListArgument.h"
#include "cli/Options.h"
#include "compile/CompileRun.h"
#include "compile/CompileSelection.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"
#include "project/BuildUnits.h"
#include "project/ProjectReferences.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace vbfleet::cli {

namespace {

// The rows --build would compile. With references as inputs the chosen
// files come back in build order; every entry of such a file is taken.
QList<int> rowsToCompile(const ProjectListModel &list, const Options &options)
{
    const CompileMode mode = options.all ? CompileMode::All : CompileMode::Needed;
    const QStringList files
        = options.references ? projectsToCompileWithDependents(list, mode, {}) : projectsToCompile(list, mode, {});
    QHash<QString, QList<int>> rowsOfFile;
    for (int row = 0; row < list.count(); ++row)
        rowsOfFile[list.entryAt(row).projectFile()].append(row);
    QList<int> rows;
    QSet<int> seen;
    for (const QString &file : files) {
        for (int row : rowsOfFile.value(file)) {
            if (!seen.contains(row)) {
                seen.insert(row);
                rows << row;
            }
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

int runPlan(const Options &options)
{
    ListDocument document;
    if (!loadList(options.list, document, evaluationOptions(options)))
        return kUsage;
    const ProjectListModel &list = document.model();

    QStringList files;
    files.reserve(list.count());
    for (int row = 0; row < list.count(); ++row)
        files << list.entryAt(row).projectFile();
    const BuildUnits plan = buildUnits(projectDependencies(files), rowsToCompile(list, options));

    if (!plan.cycles.isEmpty()) {
        QString text;
        for (const QList<int> &cycle : plan.cycles) {
            text += QCoreApplication::translate("vbfleet", "参照が循環しています:\n");
            for (int row : cycle)
                text += u'\t' + list.entryAt(row).key + u'\n';
        }
        print(stderr, text);
    }

    if (options.json) {
        QJsonArray units;
        for (const QList<int> &unit : plan.units) {
            QJsonArray keys;
            QJsonArray names;
            for (int row : unit) {
                keys.append(list.entryAt(row).key);
                names.append(list.entryAt(row).text);
            }
            units.append(QJsonObject {{QStringLiteral("keys"), keys}, {QStringLiteral("names"), names}});
        }
        QJsonArray cycles;
        for (const QList<int> &cycle : plan.cycles) {
            QJsonArray keys;
            for (int row : cycle)
                keys.append(list.entryAt(row).key);
            cycles.append(keys);
        }
        const QJsonObject root {{QStringLiteral("units"), units}, {QStringLiteral("cycles"), cycles}};
        print(stdout, QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
    } else {
        QString text;
        for (const QList<int> &unit : plan.units) {
            QStringList keys;
            for (int row : unit)
                keys << list.entryAt(row).key;
            text += keys.join(u'\t') + u'\n';
        }
        print(stdout, text);
    }
    return plan.cycles.isEmpty() ? kClean : kUsage;
}

} // namespace vbfleet::cli

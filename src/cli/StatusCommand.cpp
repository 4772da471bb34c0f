// --status: every entry of a list with its columns, as text or JSON.
#include "cli/Commands.h"

#include "cli/Console.h"
#include "cli/ListArgument.h"
#include "cli/Options.h"
#include "evaluation/ProjectEvaluator.h"
#include "evaluation/TimeText.h"
#include "list/ProjectListModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vbfleet::cli {

namespace {

QString iconName(EntryIcon icon)
{
    switch (icon) {
    case EntryIcon::None:
        return QStringLiteral("None");
    case EntryIcon::Present:
        return QStringLiteral("Present");
    case EntryIcon::Missing:
        return QStringLiteral("Missing");
    case EntryIcon::NeedsCompile:
        return QStringLiteral("NeedsCompile");
    }
    return QString();
}

// The reason of a marked entry, with the newest newer file when asked for.
StatusReason reasonOf(const ProjectEntry &entry, bool newest)
{
    if (entry.subItem(StatusMark).isEmpty())
        return StatusReason();
    return newest ? explainReason(entry.key, entry.reason) : entry.reason;
}

QJsonValue reasonJson(const StatusReason &reason)
{
    if (reason.kind == StatusReason::Kind::None)
        return QJsonValue::Null;
    const bool timed = reason.kind != StatusReason::Kind::MissingExe;
    return QJsonObject {
        {QStringLiteral("kind"), reasonKindName(reason.kind)},
        {QStringLiteral("path"), reason.path.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(reason.path)},
        {QStringLiteral("time"), timed ? QJsonValue(fullTimeText(reason.time)) : QJsonValue(QJsonValue::Null)},
    };
}

} // namespace

int runStatus(const Options &options)
{
    ListDocument document;
    EvaluationOptions evaluation;
    evaluation.checkReferences = options.references;
    if (!loadList(options.list, document, evaluation))
        return kUsage;
    const ProjectListModel &list = document.model();

    if (options.json) {
        QJsonArray entries;
        for (int row = 0; row < list.count(); ++row) {
            const ProjectEntry &e = list.entryAt(row);
            entries.append(QJsonObject {
                {QStringLiteral("key"), e.key},
                {QStringLiteral("name"), e.text},
                {QStringLiteral("mark"), e.subItem(StatusMark)},
                {QStringLiteral("folder"), e.subItem(Folder)},
                {QStringLiteral("projectTime"), e.subItem(ProjectTime)},
                {QStringLiteral("executable"), e.subItem(Executable)},
                {QStringLiteral("executableTime"), e.subItem(ExecutableTime)},
                {QStringLiteral("icon"), iconName(e.icon)},
                {QStringLiteral("reason"), reasonJson(reasonOf(e, options.why))},
            });
        }
        print(stdout, QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Indented)));
    } else {
        // Field by field into one text: a list and a join per entry were a
        // tenth of the status run's own work.
        // Printed a piece at a time, so that a long list is not held twice
        // more in memory as text.
        constexpr qsizetype kPiece = 64 * 1024;
        QString text;
        text.reserve(kPiece + 4096);
        for (int row = 0; row < list.count(); ++row) {
            const ProjectEntry &e = list.entryAt(row);
            for (const QString *field : {&e.key, &e.text, &e.subItem(StatusMark), &e.subItem(Folder),
                                         &e.subItem(ProjectTime), &e.subItem(Executable), &e.subItem(ExecutableTime)}) {
                text += *field;
                text += u'\t';
            }
            text += iconName(e.icon);
            if (options.why) {
                text += u'\t';
                text += reasonText(reasonOf(e, true));
            }
            text += u'\n';
            if (text.size() >= kPiece) {
                print(stdout, text);
                text.resize(0); // keeps its room
            }
        }
        print(stdout, text);
    }
    return list.anyNeedsCompile() ? kNeedsCompile : kClean;
}

} // namespace vbfleet::cli

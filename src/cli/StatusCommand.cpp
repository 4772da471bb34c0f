// --status: every entry of a list with its columns, as text or JSON.
#include "cli/Commands.h"

#include "cli/Console.h"
#include "cli/ListArgument.h"
#include "cli/Options.h"
#include "cli/OrderedOutput.h"
#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"
#include "evaluation/TimeText.h"
#include "list/ProjectKey.h"
#include "list/ProjectListModel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <vector>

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

QJsonObject entryJson(const ProjectEntry &e, bool why)
{
    return QJsonObject {
        {QStringLiteral("key"), e.key},
        {QStringLiteral("name"), e.text},
        {QStringLiteral("mark"), e.subItem(StatusMark)},
        {QStringLiteral("folder"), e.subItem(Folder)},
        {QStringLiteral("projectTime"), e.subItem(ProjectTime)},
        {QStringLiteral("executable"), e.subItem(Executable)},
        {QStringLiteral("executableTime"), e.subItem(ExecutableTime)},
        {QStringLiteral("icon"), iconName(e.icon)},
        {QStringLiteral("reason"), reasonJson(reasonOf(e, why))},
    };
}

// The entry's line: its fields, tab-separated, field by field into one text
// (a list and a join per entry were a tenth of the run's own work).
void appendLine(QString &text, const ProjectEntry &e, bool why)
{
    for (const QString *field : {&e.key, &e.text, &e.subItem(StatusMark), &e.subItem(Folder), &e.subItem(ProjectTime),
                                 &e.subItem(Executable), &e.subItem(ExecutableTime)}) {
        text += *field;
        text += u'\t';
    }
    text += iconName(e.icon);
    if (why) {
        text += u'\t';
        text += reasonText(reasonOf(e, true), msg::For::Machine);
    }
    text += u'\n';
}

// An array as QJsonDocument indents it, one element at a time: the element
// as the only one of an array, without that array's brackets.
QString jsonElement(const QJsonObject &object, bool first)
{
    const QByteArray array = QJsonDocument(QJsonArray {object}).toJson(QJsonDocument::Indented);
    constexpr qsizetype kOpen = 2; // "[\n"
    constexpr qsizetype kClose = 3; // "\n]\n"
    const QByteArrayView inner = QByteArrayView(array).sliced(kOpen, array.size() - kOpen - kClose);
    return (first ? QString() : QStringLiteral(",\n")) + QString::fromUtf8(inner);
}

// With --references the list's projects are compared with each other once
// all are evaluated: the whole list is loaded first, as the window does.
int statusOfLoadedList(const Options &options)
{
    ListDocument document;
    if (!loadList(options.list, document, evaluationOptions(options)))
        return kUsage;
    const ProjectListModel &list = document.model();

    if (options.json) {
        QJsonArray entries;
        for (int row = 0; row < list.count(); ++row)
            entries.append(entryJson(list.entryAt(row), options.why));
        print(stdout, QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Indented)));
    } else {
        // Printed a piece at a time, so that a long list is not held twice
        // more in memory as text.
        constexpr qsizetype kPiece = 64 * 1024;
        QString text;
        text.reserve(kPiece + 4096);
        for (int row = 0; row < list.count(); ++row) {
            appendLine(text, list.entryAt(row), options.why);
            if (text.size() >= kPiece) {
                print(stdout, text);
                text.resize(0); // keeps its room
            }
        }
        print(stdout, text);
    }
    return list.anyNeedsCompile() ? kNeedsCompile : kClean;
}

struct ListedEntry {
    QString key;
    QString text;
};

} // namespace

// Each entry is evaluated, formatted and handed to the output on the thread
// that took it, and printed as soon as the entries before it are: no stage
// of the run waits for the whole list, and none runs on one thread alone.
int runStatus(const Options &options)
{
    if (options.references)
        return statusOfLoadedList(options);

    Result failure = Result::ok();
    const std::optional<ListDocument::Source> source = ListDocument::read(options.list, &failure);
    if (!source) {
        printError(failure.message());
        return kUsage;
    }
    if (!fitsInList(*source))
        return kUsage;

    // The first line of a key makes its entry, as a load does.
    std::vector<ListedEntry> entries;
    std::vector<PassItem> items;
    entries.reserve(size_t(source->lines.size()));
    items.reserve(size_t(source->lines.size()));
    {
        QSet<QString> keys;
        keys.reserve(source->lines.size());
        for (const CompileListLine &line : source->lines) {
            const qsizetype before = keys.size();
            keys.insert(ProjectListModel::indexKey(line.key));
            if (keys.size() == before)
                continue;
            const QString file = projectFileOfKey(line.key, source->folder);
            items.push_back(PassItem {file.isEmpty() ? line.key : file, QString()});
            entries.push_back(ListedEntry {line.key, line.text});
        }
    }

    const auto count = qsizetype(entries.size());
    OrderedOutput output(count, [](const QString &text) { print(stdout, text); });
    if (options.json)
        print(stdout, QStringLiteral("[\n"));
    PassNotes notes;
    std::atomic<bool> marked {false};
    EvaluationOptions evaluation;
    evaluation.outDir = options.outDir;
    evaluateItems(items, evaluation, [&](qsizetype index, ProjectStatus &&status) {
        ListedEntry &listed = entries[size_t(index)];
        ProjectEntry entry;
        entry.key = std::move(listed.key);
        entry.text = std::move(listed.text);
        status.applyTo(entry);
        if (!entry.subItem(StatusMark).isEmpty())
            marked.store(true, std::memory_order_relaxed);
        notes.note(index, status);
        if (options.json) {
            output.put(index, jsonElement(entryJson(entry, options.why), index == 0));
        } else {
            QString line;
            line.reserve(256);
            appendLine(line, entry, options.why);
            output.put(index, std::move(line));
        }
    });
    output.finish();
    if (options.json)
        print(stdout, count == 0 ? QStringLiteral("]\n") : QStringLiteral("\n]\n"));

    // Said once, after the list: the list first, then the files it named.
    const PassResult pass = notes.result();
    QList<UndecodedFile> undecoded = pass.undecoded;
    if (source->undecoded)
        undecoded.prepend(*source->undecoded);
    if (!undecoded.isEmpty())
        printError(undecodedFilesMessage(undecoded, source->undecoded && !source->group));
    sayUnreadableFolders(pass);
    return marked.load() ? kNeedsCompile : kClean;
}

} // namespace vbfleet::cli

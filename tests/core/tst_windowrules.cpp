// The rules the window hands its parts: the log rows of a run, the add
// dialog's answer, the save question's answer, what follows a menu command.
#include "app/FileChoices.h"
#include "app/LogModel.h"
#include "app/MainMenus.h"
#include "app/MainToolbar.h"
#include "app/RunLog.h"
#include "compile/CompileSession.h"
#include "services/PathService.h"
#include "text/Messages.h"

#include <QTest>

using namespace vbfleet;

Q_DECLARE_METATYPE(CompileResult)
Q_DECLARE_METATYPE(MenuItem)

namespace {

CompileTurn turnOf(const QString &key, const QStringList &messages, std::optional<CompileResult> result = {})
{
    CompileTurn turn;
    turn.key = key;
    turn.startTime = QStringLiteral("2024/01/02 03:04:05");
    turn.messages = messages;
    turn.messageCount = int(messages.size());
    turn.result = result;
    return turn;
}

QStringList keysOf(const LogModel &log)
{
    QStringList keys;
    for (int row = 0; row < log.count(); ++row)
        keys << log.rowAt(row).key;
    return keys;
}

} // namespace

class TestWindowRules : public QObject {
    Q_OBJECT

private slots:
    void runRowsAreKeyedByProjectAndRun();
    void finishedTurnMarksItsRows_data();
    void finishedTurnMarksItsRows();
    void finishSkipsRowsTheLogNoLongerHas();
    void runOfTwoProjectsWithTheSameMessagesKeepsThemApart();
    void logFailureRowIsFailed();
    void endTextCarriesEachReason_data();
    void endTextCarriesEachReason();

    void chosenFiles_data();
    void chosenFiles();
    void saveAnswer_data();
    void saveAnswer();
    void dialogsKeepTheLastChoice();

    void afterCommand_data();
    void afterCommand();
    void viewModeItems();
    void buttonCommands();
};

void TestWindowRules::runRowsAreKeyedByProjectAndRun()
{
    const RunLog log(3);
    const CompileTurn turn = turnOf(QStringLiteral("/src/a.vbp"), {QStringLiteral("one"), QStringLiteral("two")});
    const QList<LogRow> rows = log.rowsOf(turn);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].kind, LogRow::Kind::Header);
    QCOMPARE(rows[0].key, QStringLiteral("/src/a.vbp:3"));
    QCOMPARE(rows[0].name, turn.key);
    QCOMPARE(rows[0].date, turn.startTime);
    QVERIFY(rows[0].comment.isEmpty());
    QCOMPARE(rows[1].kind, LogRow::Kind::Message);
    QCOMPARE(rows[1].key, QStringLiteral("/src/a.vbp:3:1"));
    QCOMPARE(rows[1].comment, QStringLiteral("one"));
    QCOMPARE(rows[2].key, QStringLiteral("/src/a.vbp:3:2"));
    QCOMPARE(rows[2].comment, QStringLiteral("two"));
    // A row as it comes, one message at a time, is the same row.
    QCOMPARE(log.message(turn, 2, QStringLiteral("two")).key, rows[2].key);
    QCOMPARE(log.header(turn).key, rows[0].key);
}

void TestWindowRules::finishedTurnMarksItsRows_data()
{
    QTest::addColumn<CompileResult>("result");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("failed");
    QTest::newRow("built") << CompileResult::Built << QString(msg::kBuilt) << false;
    QTest::newRow("failed") << CompileResult::Failed << QString(msg::kFailed) << true;
    QTest::newRow("not started") << CompileResult::NotStarted << QString(msg::kNotStarted) << true;
    QTest::newRow("timed out") << CompileResult::TimedOut << QString(msg::kTimedOut) << true;
}

void TestWindowRules::finishedTurnMarksItsRows()
{
    QFETCH(CompileResult, result);
    QFETCH(QString, comment);
    QFETCH(bool, failed);
    LogModel model;
    model.appendBlank();
    // A turn of the run before, with the same project, stays as it was.
    const CompileTurn earlier = turnOf(QStringLiteral("/src/a.vbp"), {QStringLiteral("old")});
    for (const LogRow &row : RunLog(1).rowsOf(earlier))
        model.append(row);
    const RunLog log(2);
    const CompileTurn turn = turnOf(QStringLiteral("/src/a.vbp"), {QStringLiteral("m1"), QStringLiteral("m2")}, result);
    for (const LogRow &row : log.rowsOf(turn))
        model.append(row);

    QCOMPARE(log.finish(model, turn), model.count() - 1);
    const int header = model.find(QStringLiteral("/src/a.vbp:2"));
    QCOMPARE(model.rowAt(header).comment, comment);
    for (int row = header; row < model.count(); ++row)
        QCOMPARE(model.rowAt(row).failed, failed);
    QCOMPARE(model.rowAt(header + 1).comment, QStringLiteral("m1"));
    for (int row = 0; row < header; ++row) {
        QVERIFY(!model.rowAt(row).failed);
        QCOMPARE(model.rowAt(row).comment, row == 2 ? QStringLiteral("old") : QString());
    }
}

void TestWindowRules::finishSkipsRowsTheLogNoLongerHas()
{
    const RunLog log(1);
    const CompileTurn turn
        = turnOf(QStringLiteral("/src/a.vbp"), {QStringLiteral("m1"), QStringLiteral("m2")}, CompileResult::Failed);
    LogModel model;
    QCOMPARE(log.finish(model, turn), -1);
    QCOMPARE(model.count(), 0);

    // Cleared after the header and the first message: the second is the last.
    model.append(log.message(turn, 2, QStringLiteral("m2")));
    QCOMPARE(log.finish(model, turn), 0);
    QVERIFY(model.rowAt(0).failed);
    QCOMPARE(model.rowAt(0).comment, QStringLiteral("m2"));
}

void TestWindowRules::runOfTwoProjectsWithTheSameMessagesKeepsThemApart()
{
    const RunLog log(1);
    const CompileTurn a = turnOf(QStringLiteral("/src/a.vbp"), {QStringLiteral("same")}, CompileResult::Built);
    const CompileTurn b = turnOf(QStringLiteral("/src/b.vbp"), {QStringLiteral("same")}, CompileResult::Failed);
    LogModel model;
    for (const CompileTurn *turn : {&a, &b}) {
        for (const LogRow &row : log.rowsOf(*turn))
            model.append(row);
    }
    log.finish(model, b);
    log.finish(model, a);
    QCOMPARE(keysOf(model),
             QStringList({QStringLiteral("/src/a.vbp:1"), QStringLiteral("/src/a.vbp:1:1"),
                          QStringLiteral("/src/b.vbp:1"), QStringLiteral("/src/b.vbp:1:1")}));
    QCOMPARE(model.rowAt(0).failed, false);
    QCOMPARE(model.rowAt(1).failed, false);
    QCOMPARE(model.rowAt(2).failed, true);
    QCOMPARE(model.rowAt(3).failed, true);
    QCOMPARE(model.rowAt(0).comment, msg::kBuilt);
    QCOMPARE(model.rowAt(2).comment, msg::kFailed);
}

void TestWindowRules::logFailureRowIsFailed()
{
    const LogRow row = RunLog::failure(QStringLiteral("disk full"));
    QCOMPARE(row.kind, LogRow::Kind::Message);
    QVERIFY(row.key.isEmpty());
    QVERIFY(row.failed);
    QCOMPARE(row.comment, QStringLiteral("disk full"));
    // Unkeyed rows never stand in for a turn's rows.
    LogModel model;
    model.append(row);
    model.append(row);
    QCOMPARE(model.find(QString()), -1);
}

void TestWindowRules::endTextCarriesEachReason_data()
{
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<QString>("logFailure");
    QTest::addColumn<QString>("text");
    QTest::newRow("all built") << true << 0 << QStringList() << QString() << QString(msg::kRunComplete);
    QTest::newRow("failures") << true << 2 << QStringList() << QString() << msg::runCompleteWithFailures(2);
    QTest::newRow("stopped") << false << 1 << QStringList() << QString() << QString(msg::kRunStopped);
    QTest::newRow("reasons, then the log")
        << true << 3 << QStringList {QStringLiteral("r1"), QStringLiteral("r2")} << QStringLiteral("log")
        << msg::runCompleteWithFailures(3) + QStringLiteral("：r1：r2：log");
    QTest::newRow("log only") << false << 0 << QStringList() << QStringLiteral("log")
                              << msg::kRunStopped + QStringLiteral("：log");
}

void TestWindowRules::endTextCarriesEachReason()
{
    QFETCH(bool, complete);
    QFETCH(int, failed);
    QFETCH(QStringList, reasons);
    QFETCH(QString, logFailure);
    QFETCH(QString, text);
    QCOMPARE(runEndText(complete, failed, reasons, logFailure), text);
}

void TestWindowRules::chosenFiles_data()
{
    const QString sep = PathService::separator();
    const QString folder = sep + QStringLiteral("src");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("fileTitle");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("one file") << folder + sep + QStringLiteral("a.vbp") << QStringLiteral("a.vbp") << folder
                              << QStringList {folder + sep + QStringLiteral("a.vbp")}
                              << QStringList {QStringLiteral("a.vbp")};
    QTest::newRow("one file, no folder") << QStringLiteral("a.vbp") << QStringLiteral("a.vbp") << QString()
                                         << QStringList {QStringLiteral("a.vbp")}
                                         << QStringList {QStringLiteral("a.vbp")};
    QTest::newRow("several") << folder + QChar(0) + QStringLiteral("a.vbp") + QChar(0) + QStringLiteral("b.vbg")
                             << QStringLiteral("a.vbp") << folder
                             << QStringList {folder + sep + QStringLiteral("a.vbp"),
                                             folder + sep + QStringLiteral("b.vbg")}
                             << QStringList {QStringLiteral("a.vbp"), QStringLiteral("b.vbg")};
    // A root folder ends in its separator already.
    QTest::newRow("several at a root") << sep + QChar(0) + QStringLiteral("a.vbp") + QChar(0) + QStringLiteral("b.vbp")
                                       << QStringLiteral("a.vbp") << sep
                                       << QStringList {sep + QStringLiteral("a.vbp"), sep + QStringLiteral("b.vbp")}
                                       << QStringList {QStringLiteral("a.vbp"), QStringLiteral("b.vbp")};
}

void TestWindowRules::chosenFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QString, fileTitle);
    QFETCH(QString, folder);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, texts);
    FileDialogState dialog;
    dialog.fileName = fileName;
    dialog.fileTitle = fileTitle;
    const ChosenFiles chosen = vbfleet::chosenFiles(dialog);
    QCOMPARE(chosen.folder, folder);
    QStringList gotKeys, gotTexts;
    for (const CompileListLine &file : chosen.files) {
        gotKeys << file.key;
        gotTexts << file.text;
    }
    QCOMPARE(gotKeys, keys);
    QCOMPARE(gotTexts, texts);
}

void TestWindowRules::saveAnswer_data()
{
    using Answer = ListDocument::SaveAnswer;
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("settled"); // -1: none
    QTest::newRow("yes") << int(mb::Yes) << int(Answer::Save);
    QTest::newRow("no") << int(mb::No) << int(Answer::Discard);
    QTest::newRow("cancel") << int(mb::Cancel) << int(Answer::Cancel);
    QTest::newRow("ok") << int(mb::Ok) << -1;
    QTest::newRow("closed") << 0 << -1;
}

void TestWindowRules::saveAnswer()
{
    QFETCH(int, answer);
    QFETCH(int, settled);
    const std::optional<ListDocument::SaveAnswer> got = saveAnswerOf(answer);
    QCOMPARE(got ? int(*got) : -1, settled);
}

void TestWindowRules::dialogsKeepTheLastChoice()
{
    FileDialogState dialog;
    dialog.fileTitle = QStringLiteral("last.vbp");
    prepareFileDialog(dialog, WindowDialog::AddProjects, QStringLiteral("/src"));
    QVERIFY(dialog.flags & fd::AllowMultiSelect);
    QCOMPARE(dialog.initialDir, QStringLiteral("/src"));
    QVERIFY(dialog.fileName.isEmpty());
    QCOMPARE(dialog.fileTitle, QStringLiteral("last.vbp"));
    prepareFileDialog(dialog, WindowDialog::SaveList, QStringLiteral("/lists"), QStringLiteral("/lists/a.bset"));
    QVERIFY(!(dialog.flags & fd::AllowMultiSelect));
    QVERIFY(dialog.flags & fd::CreatePrompt);
    QCOMPARE(dialog.fileName, QStringLiteral("/lists/a.bset"));
    // Each dialog has its own title.
    QStringList titles;
    for (WindowDialog which :
         {WindowDialog::Compiler, WindowDialog::OpenList, WindowDialog::SaveList, WindowDialog::AddProjects}) {
        prepareFileDialog(dialog, which, QString());
        QVERIFY(!titles.contains(dialog.title));
        titles << dialog.title;
    }
}

void TestWindowRules::afterCommand_data()
{
    using After = MainMenus::After;
    QTest::addColumn<MenuItem>("item");
    QTest::addColumn<int>("after");
    QTest::newRow("new") << MenuItem::FileNew << int(After::UpdateState);
    QTest::newRow("recent") << MenuItem::FileRecent3 << int(After::UpdateState);
    QTest::newRow("exit") << MenuItem::FileExit << int(After::Nothing);
    QTest::newRow("clear log") << MenuItem::EditClearLog << int(After::UpdateState);
    QTest::newRow("compile all") << MenuItem::CompileAll << int(After::UpdateState);
    QTest::newRow("tool bar") << MenuItem::ViewToolBar << int(After::UpdateAndLayout);
    QTest::newRow("check references") << MenuItem::ViewCheckReferences << int(After::UpdateAndLayout);
    QTest::newRow("about") << MenuItem::HelpAbout << int(After::Nothing);
    QTest::newRow("popup compile") << MenuItem::PopupCompile << int(After::Nothing);
}

void TestWindowRules::afterCommand()
{
    QFETCH(MenuItem, item);
    QFETCH(int, after);
    QCOMPARE(int(MainMenus::afterCommand(item)), after);
}

void TestWindowRules::viewModeItems()
{
    for (int i = 0; i < MainMenus::kItemCount; ++i) {
        const auto item = MenuItem(i);
        const std::optional<ViewMode> mode = MainMenus::viewModeOf(item);
        const auto at = std::find(MainMenus::kViewModeItems.begin(), MainMenus::kViewModeItems.end(), item);
        QCOMPARE(mode.has_value(), at != MainMenus::kViewModeItems.end());
        if (mode)
            QCOMPARE(int(*mode), int(at - MainMenus::kViewModeItems.begin()));
        QCOMPARE(MainMenus::isRecentFile(item),
                 std::find(MainMenus::kRecentItems.begin(), MainMenus::kRecentItems.end(), item)
                     != MainMenus::kRecentItems.end());
    }
    QCOMPARE(MainMenus::viewModeOf(MenuItem::ViewDetails), ViewMode::Details);
    QVERIFY(!MainMenus::isRecentFile(MenuItem::FileExit));
}

void TestWindowRules::buttonCommands()
{
    // Every button but "View" runs a distinct item's command.
    QList<MenuItem> items;
    for (int i = 0; i < MainToolbar::kButtonCount; ++i) {
        const auto button = ToolbarButton(i);
        const std::optional<MenuItem> item = MainToolbar::commandOf(button);
        QCOMPARE(item.has_value(), button != ToolbarButton::View);
        if (item) {
            QVERIFY(!items.contains(*item));
            items << *item;
        }
    }
    QCOMPARE(MainToolbar::commandOf(ToolbarButton::AutoComp), MenuItem::CompileNeeded);
    QCOMPARE(MainToolbar::commandOf(ToolbarButton::Refresh), MenuItem::ViewRefresh);
}

QTEST_GUILESS_MAIN(TestWindowRules)
#include "tst_windowrules.moc"

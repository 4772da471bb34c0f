// Context menus and the small commands: clearing the log, the about box,
// exit and session end asking the save question.
#include "WindowCommands.h"

class TestSmallCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_testHandler = qInstallMessageHandler(dropPlatformNotices); }
    void rightPressShowsTheListsContextMenus_data();
    void rightPressShowsTheListsContextMenus();
    void clearLogAsksAndEmptiesToOneBlankRow_data();
    void clearLogAsksAndEmptiesToOneBlankRow();
    void aboutBoxGetsTitleAndLogPath();
    void exitAsksTheSaveQuestionFirst_data();
    void exitAsksTheSaveQuestionFirst();
    void sessionEndAsksAndNeverDiscardsSilently_data();
    void sessionEndAsksAndNeverDiscardsSilently();
};

void TestSmallCommands::rightPressShowsTheListsContextMenus_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("log list") << "log" << Qt::RightButton << "mnuEdit"
                              << QStringList {"ログクリア", "ログをコピー(&C)", "ログを保存..."};
    QTest::newRow("log list, middle button") << "log" << Qt::MiddleButton << "" << QStringList {};
    QTest::newRow("empty space of the project list")
        << "space" << Qt::RightButton << "mnuView" << kViewModeItems + QStringList {"-", "最新情報に更新(&R)"};
    QTest::newRow("selected entry") << "selected" << Qt::RightButton << "mnuPopup"
                                    << QStringList {"追加",        "削除", "-", "コンパイル", "-", "フォルダを開く(&F)",
                                                    "VBで開く(&V)"};
    QTest::newRow("unselected entry") << "unselected" << Qt::RightButton << "" << QStringList {};
    QTest::newRow("selected entry, middle button") << "selected" << Qt::MiddleButton << "" << QStringList {};
}

void TestSmallCommands::rightPressShowsTheListsContextMenus()
{
    QFETCH(QString, target);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    WindowFixture f;
    frmComp &w = loadTwoProjects(f); // entry 0 selected, entry 1 not

    QWidget *viewport = nullptr;
    QPoint at;
    if (target == u"log") {
        viewport = w.logList()->viewport();
        at = viewport->rect().center();
    } else {
        viewport = w.projectList()->currentView()->viewport();
        if (target == u"space") {
            // Near the left edge: a menu near the right one is moved to fit the screen.
            at = viewport->rect().bottomLeft() + QPoint(5, -5);
            QCOMPARE(w.projectList()->rowAt(w.projectList()->mapFromGlobal(viewport->mapToGlobal(at))), -1);
        } else {
            at = rowCentre(w, target == u"selected" ? 0 : 1);
        }
    }

    const SeenMenu seen = whileMenuRuns([&] { QTest::mousePress(viewport, button, {}, at); });
    QTest::mouseRelease(viewport, button, {}, at);

    QCOMPARE(seen.name, menu);
    QCOMPARE(seen.items, items);
    if (seen.shown)
        QCOMPARE(seen.pos, viewport->mapToGlobal(at));
    QVERIFY(!QApplication::activePopupWidget());
    // A right press leaves the selection as it was.
    QVERIFY(w.projectList()->isSelected(0));
    QVERIFY(!w.projectList()->isSelected(1));
    // The hidden items are back for the menu bar.
    QCOMPARE(openFromMenuBar(w, QStringLiteral("mnuEdit")).items.size(), 6);
    QCOMPARE(openFromMenuBar(w, QStringLiteral("mnuView")).items.size(), 11);
}

void TestSmallCommands::clearLogAsksAndEmptiesToOneBlankRow_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("OK") << int(mb::Ok) << 1;
    QTest::newRow("Cancel") << int(mb::Cancel) << 3;
}

void TestSmallCommands::clearLogAsksAndEmptiesToOneBlankRow()
{
    QFETCH(int, answer);
    QFETCH(int, rowsAfter);
    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    LogRow header;
    header.kind = LogRow::Kind::Header;
    header.key = QStringLiteral("a.vbp:1");
    header.name = QStringLiteral("a.vbp");
    header.comment = pinned::kBuilt;
    w.logModel()->append(header);
    w.logModel()->appendBlank();
    QCOMPARE(w.logModel()->count(), 3);
    f.dialogs.answers = {answer};

    QWidget *viewport = w.logList()->viewport();
    const QPoint at = viewport->rect().center();
    const SeenMenu seen
        = whileMenuRuns([&] { QTest::mousePress(viewport, Qt::RightButton, {}, at); }, QStringLiteral("ログクリア"));
    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    QVERIFY(seen.shown);

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt, kClearLogQuestion);
    QCOMPARE(f.dialogs.messages[0].flags, mb::OkCancel | mb::Information);
    QCOMPARE(f.dialogs.messages[0].title, f.context.exeName);
    QCOMPARE(w.logModel()->count(), rowsAfter);
    if (rowsAfter == 1)
        QCOMPARE(w.logModel()->rowAt(0).kind, LogRow::Kind::Blank);
    else
        QCOMPARE(w.logModel()->rowAt(1).key, header.key);
}

void TestSmallCommands::aboutBoxGetsTitleAndLogPath()
{
    WindowFixture f;
    frmComp &w = f.load();
    w.menuItem(MenuItem::HelpAbout)->trigger();
    QCOMPARE(f.dialogs.aboutBoxes, 1);
    QCOMPARE(f.dialogs.lastAbout.title, QStringLiteral("VB Fleet"));
    QCOMPARE(QFileInfo(f.dialogs.lastAbout.logPath).absoluteFilePath(),
             QFileInfo(f.path(QStringLiteral("program/compile.log"))).absoluteFilePath());
}

void TestSmallCommands::exitAsksTheSaveQuestionFirst_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    for (const bool byKey : {false, true}) {
        const char *how = byKey ? "Ctrl+Q" : "File item";
        QTest::addRow("%s, clean list", how) << byKey << false << 0 << true;
        QTest::addRow("%s, modified, No", how) << byKey << true << int(mb::No) << true;
        QTest::addRow("%s, modified, Cancel", how) << byKey << true << int(mb::Cancel) << false;
    }
}

void TestSmallCommands::exitAsksTheSaveQuestionFirst()
{
    QFETCH(bool, byKey);
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    WindowFixture f;
    frmComp &w = loadTwoProjects(f);
    w.setListModified(modified);
    f.dialogs.messages.clear();
    f.dialogs.answers = {answer};
    if (byKey) {
        QVERIFY(makeActive(w));
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    } else {
        w.menuItem(MenuItem::FileExit)->trigger();
    }
    QCOMPARE(f.dialogs.prompts(), modified ? QStringList {pinned::kSaveQuestion} : QStringList {});
    QCOMPARE(w.isVisible(), !closes);
    if (!closes) {
        QVERIFY(w.listModified());
        QCOMPARE(w.projectModel()->count(), 2);
    }
}

void TestSmallCommands::sessionEndAsksAndNeverDiscardsSilently_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("mayAsk");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("mayEnd");
    QTest::newRow("clean list") << false << false << 0 << true;
    QTest::newRow("modified, may ask, No") << true << true << int(mb::No) << true;
    QTest::newRow("modified, may ask, Cancel") << true << true << int(mb::Cancel) << false;
    QTest::newRow("modified, may not ask") << true << false << 0 << false;
}

void TestSmallCommands::sessionEndAsksAndNeverDiscardsSilently()
{
    QFETCH(bool, modified);
    QFETCH(bool, mayAsk);
    QFETCH(int, answer);
    QFETCH(bool, mayEnd);
    WindowFixture f;
    frmComp &w = loadTwoProjects(f);
    w.setListModified(modified);
    f.dialogs.messages.clear();
    f.dialogs.answers = {answer};

    QCOMPARE(w.sessionMayEnd(mayAsk), mayEnd);
    QCOMPARE(f.dialogs.prompts(), modified && mayAsk ? QStringList {pinned::kSaveQuestion} : QStringList {});
    // The list is still there either way; only an answer clears the flag.
    QCOMPARE(w.projectModel()->count(), 2);
    QCOMPARE(w.listModified(), modified && !(mayAsk && answer == mb::No));
}

QTEST_MAIN(TestSmallCommands)
#include "tst_smallcommands.moc"

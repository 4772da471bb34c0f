// The view options and the layout: bars, view modes, the room the lists get,
// the minimised caption.
#include "WindowCommands.h"

#include <QScreen>

class TestViewOptions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_testHandler = qInstallMessageHandler(dropPlatformNotices); }
    void viewMenuMarksTheBarsAndTheMode_data();
    void viewMenuMarksTheBarsAndTheMode();
    void viewButtonCyclesThroughTheFourModes_data();
    void viewButtonCyclesThroughTheFourModes();
    void viewDropDownOffersOnlyTheModesUnderTheButton();
    void dropDownOfAnotherButtonDoesNothing_data();
    void dropDownOfAnotherButtonDoesNothing();
    void hiddenBarsGiveTheListsTheirRoom_data();
    void hiddenBarsGiveTheListsTheirRoom();
    void thirdLogColumnTakesTheExtraWidth();
    void minimisedCaptionShowsTheInfoText_data();
    void minimisedCaptionShowsTheInfoText();
};

void TestViewOptions::viewMenuMarksTheBarsAndTheMode_data()
{
    QTest::addColumn<bool>("toolbar");
    QTest::addColumn<bool>("statusBar");
    QTest::addColumn<ViewMode>("mode");
    QTest::newRow("both bars, large icons") << true << true << ViewMode::LargeIcons;
    QTest::newRow("no toolbar, small icons") << false << true << ViewMode::SmallIcons;
    QTest::newRow("no status bar, list") << true << false << ViewMode::List;
    QTest::newRow("no bars, details") << false << false << ViewMode::Details;
}

void TestViewOptions::viewMenuMarksTheBarsAndTheMode()
{
    QFETCH(bool, toolbar);
    QFETCH(bool, statusBar);
    QFETCH(ViewMode, mode);
    WindowFixture f;
    frmComp &w = f.load();
    // Changed behind the menu's back: the marks come from the controls.
    w.bandContainer()->setVisible(toolbar);
    w.bottomStatusBar()->setVisible(statusBar);
    w.setViewMode(mode);

    const SeenMenu seen = openFromMenuBar(w, QStringLiteral("mnuView"));
    QStringList expected;
    if (toolbar)
        expected.append(QStringLiteral("ツールバー(&T)"));
    if (statusBar)
        expected.append(QStringLiteral("ステータスバー(&S)"));
    expected.append(kViewModeItems[int(mode)]);
    QCOMPARE(seen.checked, expected);
    QCOMPARE(seen.items.size(), 11);

    // The items reverse the marks and the bars with them.
    w.menuItem(MenuItem::ViewToolBar)->trigger();
    w.menuItem(MenuItem::ViewStatusBar)->trigger();
    QCOMPARE(w.bandContainer()->isHidden(), toolbar);
    QCOMPARE(w.bottomStatusBar()->isHidden(), statusBar);
    QCOMPARE(w.menuItem(MenuItem::ViewToolBar)->isChecked(), !toolbar);
    QCOMPARE(w.menuItem(MenuItem::ViewStatusBar)->isChecked(), !statusBar);
}

void TestViewOptions::viewButtonCyclesThroughTheFourModes_data()
{
    QTest::addColumn<ViewMode>("start");
    QTest::newRow("large icons") << ViewMode::LargeIcons;
    QTest::newRow("small icons") << ViewMode::SmallIcons;
    QTest::newRow("list") << ViewMode::List;
    QTest::newRow("details") << ViewMode::Details;
}

void TestViewOptions::viewButtonCyclesThroughTheFourModes()
{
    QFETCH(ViewMode, start);
    WindowFixture f;
    frmComp &w = f.load();
    w.setViewMode(start);
    QToolButton *button = w.toolButton(QStringLiteral("View"));
    QWidget *stbVB = w.compilerStatusBar();
    for (int click = 1; click <= 4; ++click) {
        stbVB->move(7, 7);
        // The button's own part, left of the arrow.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
        QCOMPARE(int(w.viewMode()), (int(start) + click) % 4);
        QCOMPARE(stbVB->x(), 0); // laid out again
    }
    QCOMPARE(w.viewMode(), start);
}

void TestViewOptions::viewDropDownOffersOnlyTheModesUnderTheButton()
{
    WindowFixture f;
    frmComp &w = f.load();
    // At the screen's corner, so that the menu has room to open where it
    // belongs wherever the first start put the window.
    w.move(w.screen()->availableGeometry().topLeft());
    w.setViewMode(ViewMode::List);
    auto *button = qobject_cast<ViewToolButton *>(w.toolButton(QStringLiteral("View")));
    QVERIFY(button);
    const QPoint arrow = button->arrowRect().center();
    QVERIFY(arrow.x() > 5);

    // The arrow of the real button.
    SeenMenu seen = whileMenuRuns([&] { QTest::mouseClick(button, Qt::LeftButton, {}, arrow); });
    QCOMPARE(seen.name, QStringLiteral("mnuView"));
    QCOMPARE(seen.items, kViewModeItems);
    QCOMPARE(seen.checked, QStringList {QStringLiteral("一覧(&L)")});
    QCOMPARE(seen.pos, button->mapToGlobal(QPoint(0, button->height())));
    QCOMPARE(w.viewMode(), ViewMode::List); // the arrow is not a click

    // A mode chosen there is set.
    seen = whileMenuRuns([&] { w.tlbComp_ButtonDropDown(ToolbarButton::View); }, QStringLiteral("詳細(&D)"));
    QVERIFY(seen.shown);
    QCOMPARE(w.viewMode(), ViewMode::Details);

    QCOMPARE(openFromMenuBar(w, QStringLiteral("mnuView")).items.size(), 11);
}

void TestViewOptions::dropDownOfAnotherButtonDoesNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Open") << "Open";
    QTest::newRow("Refresh") << "Refresh";
    QTest::newRow("key in other letter case") << "view";
    QTest::newRow("empty key") << "";
}

void TestViewOptions::dropDownOfAnotherButtonDoesNothing()
{
    QFETCH(QString, key);
    WindowFixture f;
    frmComp &w = f.load();
    // Keys are compared exactly: one in other letters names no button at all.
    const std::optional<ToolbarButton> button = named<ToolbarButton>(key);
    QCOMPARE(button.has_value(), w.toolButton(key) != nullptr);
    const SeenMenu seen = whileMenuRuns([&] {
        if (button)
            w.tlbComp_ButtonDropDown(*button);
    });
    QVERIFY(!seen.shown);
    QCOMPARE(openFromMenuBar(w, QStringLiteral("mnuView")).items.size(), 11);
}

void TestViewOptions::hiddenBarsGiveTheListsTheirRoom_data()
{
    QTest::addColumn<bool>("hideToolbar");
    QTest::addColumn<bool>("hideStatusBar");
    QTest::newRow("both shown") << false << false;
    QTest::newRow("toolbar hidden") << true << false;
    QTest::newRow("status bar hidden") << false << true;
    QTest::newRow("both hidden") << true << true;
}

void TestViewOptions::hiddenBarsGiveTheListsTheirRoom()
{
    QFETCH(bool, hideToolbar);
    QFETCH(bool, hideStatusBar);
    WindowFixture f;
    frmComp &w = f.load();
    const double barTop = w.splitter()->barTop();
    const int barY = w.splitterBar()->y();

    if (hideToolbar)
        w.menuItem(MenuItem::ViewToolBar)->trigger();
    if (hideStatusBar)
        w.menuItem(MenuItem::ViewStatusBar)->trigger();

    const QWidget *client = w.centralWidget();
    const QWidget *stbVB = w.compilerStatusBar();
    QCOMPARE(stbVB->x(), 0);
    QCOMPARE(stbVB->y(), hideToolbar ? 0 : w.bandContainer()->height());
    QCOMPARE(stbVB->width(), client->width());
    const QRect upper = w.projectList()->geometry();
    QVERIFY2(near(upper.y(), stbVB->y() + stbVB->height()), qPrintable(QString::number(upper.y())));
    const int bottom = client->height() - (hideStatusBar ? 0 : w.bottomStatusBar()->height());
    const QRect lower = w.logList()->geometry();
    QVERIFY2(near(lower.y() + lower.height(), bottom), qPrintable(QString::number(lower.y() + lower.height())));
    QCOMPARE(w.splitter()->barTop(), barTop);
    QCOMPARE(w.splitterBar()->y(), barY);
    QCOMPARE(upper.y() + upper.height(), barY);
}

void TestViewOptions::thirdLogColumnTakesTheExtraWidth()
{
    WindowFixture f;
    frmComp &w = f.load();
    QHeaderView *header = w.logList()->header();
    const int first = header->sectionSize(0);
    const int second = header->sectionSize(1);
    const int third = header->sectionSize(2);

    w.resize(w.width() + 200, w.height());
    QCoreApplication::processEvents();

    QCOMPARE(header->sectionSize(0), first);
    QCOMPARE(header->sectionSize(1), second);
    QCOMPARE(header->sectionSize(2), third + 200);
}

void TestViewOptions::minimisedCaptionShowsTheInfoText_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("caption");
    QTest::newRow("after a run") << pinned::kRunComplete << pinned::kRunComplete;
    QTest::newRow("no info text") << ""
                                  << "VB Fleet";
}

void TestViewOptions::minimisedCaptionShowsTheInfoText()
{
    QFETCH(QString, info);
    QFETCH(QString, caption);
    WindowFixture f;
    frmComp &w = f.load();
    QCOMPARE(w.windowTitle(), QStringLiteral("VB Fleet"));
    w.panel(QStringLiteral("Info"))->setText(info);

    w.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    if (!w.isMinimized())
        QSKIP("This platform does not minimise windows.");
    QCOMPARE(w.windowTitle(), caption);

    w.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    QCOMPARE(w.windowTitle(), QStringLiteral("VB Fleet"));
}

QTEST_MAIN(TestViewOptions)
#include "tst_viewoptions.moc"

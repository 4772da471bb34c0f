// The window's commands: its toolbar, menus and context menus, what they
// enable and when, and the layout and view options they change.
#include "ProjectTree.h"
#include "WindowFixture.h"

#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "app/ViewToolButton.h"
#include "app/LogModel.h"
#include "list/ProjectListModel.h"
#include "app/SplitterLayout.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <functional>

using namespace vbfleet;

namespace {
// What assistive technology is told the widget is called.
QString accessibleNameOf(QWidget *widget)
{
    // The interface object is owned by Qt's accessibility cache, so it is not deleted here. A
    // widget without one yields the text "<no interface>", which makes a comparison fail with a
    // readable value instead of dereferencing null.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}
} // namespace

namespace {
// enabledOf() keeps the order of the names it is given, so a test can expect "all seven enabled"
// by comparing its result with this same list. Reordering one expected list without the other
// would break such comparisons.
const QStringList kSevenButtons
    = {QStringLiteral("Open"),    QStringLiteral("Save"),     QStringLiteral("Add"),    QStringLiteral("Delete"),
       QStringLiteral("SelComp"), QStringLiteral("AutoComp"), QStringLiteral("AllComp")};
// Together with kSevenButtons these make up the ten buttons of the toolbar. The tests expect them
// to stay enabled even after a cancelled compile has left the seven others disabled.
const QStringList kNeverDisabled = {QStringLiteral("New"), QStringLiteral("Refresh"), QStringLiteral("View")};
// The menu items whose enabled state is computed; every other item stays enabled.
const QStringList kStateItems = {QStringLiteral("FileSave"), QStringLiteral("EditRemove"),
                                 QStringLiteral("CompileSelected"), QStringLiteral("CompileNeeded"),
                                 QStringLiteral("CompileAll")};
// viewMenuMarksTheBarsAndTheMode() indexes this list with int(mode), so the captions must stand in
// the order of the ViewMode values. They must also be in menu order, because menu snapshots are
// compared with the list as a whole.
const QStringList kViewModeItems = {QStringLiteral("大きいアイコン(&G)"), QStringLiteral("小さいアイコン(&M)"),
                                    QStringLiteral("一覧(&L)"), QStringLiteral("詳細(&D)")};
const QString kClearLogQuestion = QStringLiteral("ログをクリアします");

// Turns the prefix of an item's object name into the object name of its menu, as in "mnuF" for
// "mnuF_3" in "mnuFile". An unknown group gives an empty string, which the caller notices when it
// verifies the menu pointer.
QString menuOfGroup(const QString &group)
{
    // A function-local static is built once, on the first call, and then shared by every data row.
    static const QHash<QString, QString> menus = {
        {QStringLiteral("mnuF"), QStringLiteral("mnuFile")},    {QStringLiteral("mnuE"), QStringLiteral("mnuEdit")},
        {QStringLiteral("mnuC"), QStringLiteral("mnuCompile")}, {QStringLiteral("mnuV"), QStringLiteral("mnuView")},
        {QStringLiteral("mnuH"), QStringLiteral("mnuHelp")},    {QStringLiteral("mnuP"), QStringLiteral("mnuPopup")}};
    return menus.value(group);
}

// "EditRemove" -> the window's Edit item "削除(&D)".
QAction *item(const frmComp &w, const QString &name)
{
    // The leading :: is needed: the variable is already in scope in its own initialiser and would
    // hide the function template of the same name. A name that is no MenuItem gives null, which
    // callers use to tell toolbar keys from menu items.
    const std::optional<MenuItem> named = ::named<MenuItem>(name);
    return named ? w.menuItem(*named) : nullptr;
}

// Of the named buttons (by key) and menu items, those that are enabled.
QStringList enabledOf(const frmComp &w, const QStringList &names)
{
    // Each name is tried as a menu item first and as a toolbar key second. A name must be one or
    // the other, since the button is dereferenced without a check. The result keeps the order of
    // `names`, so callers either compare in that order or sort both sides.
    QStringList on;
    for (const QString &name : names) {
        QAction *menuItem = item(w, name);
        const bool enabled = menuItem ? menuItem->isEnabled() : w.toolButton(name)->isEnabled();
        if (enabled)
            on.append(name);
    }
    return on;
}

// Every shown menu item outside kStateItems that is disabled (an action that
// is not shown, like an unused recent-list item, never counts as enabled).
QStringList otherDisabledItems(const frmComp &w)
{
    // Walks the MenuItem values by casting 0 to kItemCount - 1, so the enumerators have to be
    // contiguous from zero. Returning names rather than a count lets a failed comparison say which
    // item was disabled.
    QStringList off;
    for (int i = 0; i < MainMenus::kItemCount; ++i) {
        const QString name = nameOf(MenuItem(i));
        const QAction *a = w.menuItem(MenuItem(i));
        // Hidden items and separators are skipped because a user cannot choose them. Items in
        // kStateItems are skipped because their state is compared with an expected list elsewhere.
        if (a->isVisible() && !a->isSeparator() && !a->isEnabled() && !kStateItems.contains(name))
            off.append(name);
    }
    return off;
}

// A copy of what a menu showed at one moment, kept by value so that it stays true after the menu
// closes and its items change again. A default-constructed one stands for "no menu appeared":
// shown is false and name is empty, which the data rows express as "".
struct SeenMenu {
    bool shown = false;
    QString name;
    QStringList items; // visible captions, "-" for a separator
    QStringList checked; // visible captions with a check mark
    QStringList enabled; // object names of the visible, enabled items
    QPoint pos;
};

// Must be called while the menu is on screen, since visibility, position and the set of shown
// items are read from the live menu. Captions go into items and checked, but object names go into
// enabled, because those are compared with QAction::objectName().
SeenMenu describe(QMenu *menu)
{
    SeenMenu seen;
    seen.shown = menu->isVisible();
    seen.name = menu->objectName();
    seen.pos = menu->pos();
    for (QAction *a : menu->actions()) {
        if (!a->isVisible())
            continue;
        const QString caption = a->isSeparator() ? QStringLiteral("-") : a->text();
        seen.items.append(caption);
        if (a->isChecked())
            seen.checked.append(caption);
        if (a->isEnabled() && !a->isSeparator())
            seen.enabled.append(a->objectName());
    }
    return seen;
}

// Opens a menu of the menu bar as a user would, looks at it, and closes it.
SeenMenu openFromMenuBar(frmComp &w, const QString &name)
{
    // popup() emits aboutToShow and returns at once, unlike exec(), so the snapshot can be taken
    // on the next line without a timer. The tests count on the window preparing its menu during
    // that call.
    QMenu *menu = w.menu(name);
    menu->popup(w.mapToGlobal(QPoint(10, 10)));
    const SeenMenu seen = describe(menu);
    // Hidden before returning so that no popup stays active. A popup left open would catch later
    // key presses and would be found by whileMenuRuns() in place of the menu it is waiting for.
    menu->hide();
    return seen;
}

// Runs `open`, which may show a menu and wait for it (exec); looks at that
// menu and then closes it, or chooses the visible item captioned `choose`.
SeenMenu whileMenuRuns(const std::function<void()> &open, const QString &choose = QString())
{
    // These locals are captured by reference in the timer's lambda, so the lambda has to run
    // before this function returns. Either the menu's own event loop runs it inside open(), or
    // processEvents() does so afterwards.
    SeenMenu seen;
    bool looked = false;
    // The zero timer is queued before open() is called. If open() blocks in QMenu::exec(), the
    // nested event loop delivers the timer while the menu is up, which is the one moment a
    // single-threaded test can look at it.
    QTimer::singleShot(0, qApp, [&] {
        looked = true;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // No popup means no menu was shown. `seen` then keeps its defaults, and the caller
        // compares against an empty name and an empty item list.
        if (menu == nullptr)
            return;
        seen = describe(menu);
        for (QAction *a : menu->actions()) {
            if (!choose.isEmpty() && a->isVisible() && a->text() == choose) {
                // The item is chosen from the keyboard: made active, then accepted with Return,
                // which closes the menu and triggers the action. The lambda returns right after,
                // so the close() below is reached only when nothing was chosen.
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // Ends the menu's exec() loop. Without it open() would never return and the test would
        // hang.
        menu->close();
    });
    open();
    // Here open() came back without running an event loop. Processing events now gives the timer
    // its turn, which also reveals a menu opened with popup() rather than exec().
    if (!looked) // no menu waited: look now whether one was left open
        QCoreApplication::processEvents();
    return seen;
}

// Project trees: `fresh` projects with current executables, then `stale` ones
// whose executables are missing.
QStringList makeProjects(WindowFixture &f, int fresh, int stale)
{
    // Returns the project paths with the fresh ones first, so list rows follow directly from the
    // arguments: makeProjects(f, 1, 1) gives Fresh0 in row 0 and Stale0 in row 1. Each fresh
    // executable is dated one hour (3600 seconds) after ProjectTree::base().
    ProjectTree tree(f.path(QStringLiteral("src")));
    QStringList projects;
    for (int i = 0; i < fresh; ++i) {
        const QString name = QStringLiteral("Fresh%1").arg(i);
        projects.append(tree.project(name));
        tree.executable(name, ProjectTree::base() + 3600);
    }
    for (int i = 0; i < stale; ++i)
        projects.append(tree.project(QStringLiteral("Stale%1").arg(i)));
    return projects;
}

// A window with the stand-in compiler, one current and one stale project,
// the first one selected, in details view, and the state recomputed.
frmComp &loadTwoProjects(WindowFixture &f)
{
    // The result is the state in which all seven computed buttons are enabled: the compiler is
    // usable, row 0 (Fresh0) is selected, and row 1 (Stale0) needs compiling. Several tests check
    // this first and then look for changes from it.
    f.useStandInCompiler();
    const QStringList projects = makeProjects(f, 1, 1);
    frmComp &w = f.load();
    f.loadProjects(projects);
    w.menuItem_Click(MenuItem::ViewDetails);
    w.projectList()->setSelected(0, true);
    // Loading a list and selecting a row from code do not recompute the buttons, so this call has
    // to come last. Left out, the buttons would still describe the empty list.
    w.UpdateCommandState();
    return w;
}

// Window shortcuts work only in the active window, so every test that sends keys calls this first.
// It waits with a timeout and returns false if activation never comes, so the result has to be
// verified.
bool makeActive(frmComp &w)
{
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// The point is in the coordinates of the view's viewport, so mouse events must be sent to
// viewport() and not to the view itself. In details view it is the centre of the first column's
// cell, not of the whole row.
QPoint rowCentre(const frmComp &w, int row)
{
    QAbstractItemView *view = w.projectList()->currentView();
    return view->visualRect(w.projectModel()->index(row, 0)).center();
}

// Allows for one pixel of rounding, because the splitter keeps its position as a double while
// widgets sit on whole pixels. near(101, 100) holds, near(102, 100) does not.
bool near(int actual, int expected)
{
    return std::abs(actual - expected) <= 1;
}

// The handler that was installed before ours, stored by initTestCase(). dropPlatformNotices()
// calls it without a null check and passes on everything it does not drop, so other warnings still
// reach the test log.
QtMessageHandler g_testHandler = nullptr;

// The offscreen platform cannot raise a window or grab the keyboard for a
// menu; its notices about that would bury the test's own output.
void dropPlatformNotices(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Both the type and the opening words must match. A warning with any other text, or the same
    // text at another severity, is passed on.
    if (type == QtWarningMsg && text.startsWith(QStringLiteral("This plugin does not support")))
        return;
    g_testHandler(type, context, text);
}
} // namespace

// QtTest runs the private slots in the order declared here. A slot ending in _data fills a table,
// and the slot of the same name then runs once per row. Each test function builds its own
// WindowFixture, so no window, list or scripted answer carries over from one row to the next.
class TestCommands : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test function. The previous handler is kept because
    // dropPlatformNotices() forwards to it.
    void initTestCase() { g_testHandler = qInstallMessageHandler(dropPlatformNotices); }

    // the controls
    void toolbarButtonsStandInOrderWithCaptions();
    void menuBarHoldsTheFiveMenus();
    void menuItemsHaveCaptionsAndShortcuts_data();
    void menuItemsHaveCaptionsAndShortcuts();
    void statusPanelsHaveKeysAndDesignTexts_data();
    void statusPanelsHaveKeysAndDesignTexts();
    void controlsAreNamedAndAccessible();
    void statusPanelsSpeakWhatTheyShow();

    // the command state
    void commandStateFollowsTheData_data();
    void commandStateFollowsTheData();
    void everyMenuPreparationRecomputesTheButtons_data();
    void everyMenuPreparationRecomputesTheButtons();
    void commandsRecomputeAndLayOutAsListed_data();
    void commandsRecomputeAndLayOutAsListed();
    void mouseReleaseOverTheListEnablesDeleteAndSelComp_data();
    void mouseReleaseOverTheListEnablesDeleteAndSelComp();
    void deleteKeyRemovesOnlyWhenSomethingIsSelected_data();
    void deleteKeyRemovesOnlyWhenSomethingIsSelected();
    void shortcutKeysRunTheirItemsWhenEnabled_data();
    void shortcutKeysRunTheirItemsWhenEnabled();
    void shortcutKeysWorkWhileTheMenuBarHasTheFocus_data();
    void shortcutKeysWorkWhileTheMenuBarHasTheFocus();
    void compileItemFollowsAutoCompAsItStood_data();
    void compileItemFollowsAutoCompAsItStood();
    void cancelledCompileLeavesButtonsByItsCaller_data();
    void cancelledCompileLeavesButtonsByItsCaller();

    // context menus and small commands
    void rightPressShowsTheListsContextMenus_data();
    void rightPressShowsTheListsContextMenus();
    void clearLogAsksAndEmptiesToOneBlankRow_data();
    void clearLogAsksAndEmptiesToOneBlankRow();
    void aboutBoxGetsTitleAndLogPath();
    void exitAsksTheSaveQuestionFirst_data();
    void exitAsksTheSaveQuestionFirst();
    void sessionEndAsksAndNeverDiscardsSilently_data();
    void sessionEndAsksAndNeverDiscardsSilently();

    // layout and view options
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

    void referencesItemChangesTheRuleAndIsKept();
    void markTellsWhyInATooltip_data();
    void markTellsWhyInATooltip();
};

// ---------------------------------------------------------------- the controls

void TestCommands::toolbarButtonsStandInOrderWithCaptions()
{
    WindowFixture f;
    frmComp &w = f.load();
    auto *toolbar = w.findChild<QToolBar *>(QStringLiteral("tlbComp"));
    QVERIFY(toolbar);

    QStringList keys;
    QStringList captions;
    for (QAction *a : toolbar->actions()) {
        if (a->isSeparator()) {
            keys.append(QStringLiteral("-"));
            captions.append(QStringLiteral("-"));
            continue;
        }
        // An action in a toolbar has no position or style of its own; the widget the toolbar holds
        // for it does. The cast fails if some other kind of widget was inserted, and QVERIFY stops
        // before the pointer is used.
        auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(a));
        QVERIFY(button);
        const QString key = button->property("key").toString();
        keys.append(key);
        captions.append(button->text());
        // controlsAreNamedAndAccessible() depends on this naming rule: the "tlbComp_" prefix is
        // how it tells the window's own buttons from the extension button that QToolBar adds.
        QCOMPARE(button->objectName(), QStringLiteral("tlbComp_") + key);
        QCOMPARE(w.toolButton(key), button);
        QVERIFY2(!button->icon().isNull(), qPrintable(key));
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY2(button->toolTip().isEmpty(), qPrintable(key));
        // Only "View" has a drop-down arrow.
        QCOMPARE(button->popupMode() == QToolButton::MenuButtonPopup, key == u"View");
    }
    // The whole sequence is compared at once, ten buttons and three separators, so a missing,
    // extra or moved entry shows up. The captions below are collected in the same loop and so line
    // up with the keys one for one.
    QCOMPARE(keys,
             (QStringList {"New", "Open", "Save", "-", "Add", "Delete", "-", "SelComp", "AutoComp", "AllComp", "-",
                           "Refresh", "View"}));
    QCOMPARE(captions,
             (QStringList {"新規", "開く", "保存", "-", "追加", "削除", "-", "選択", "自動判別", "全て", "-", "最新",
                           "表示"}));
}

void TestCommands::menuBarHoldsTheFiveMenus()
{
    WindowFixture f;
    frmComp &w = f.load();
    QStringList names;
    QStringList titles;
    for (QAction *a : w.menuBar()->actions()) {
        QVERIFY(a->menu());
        names.append(a->menu()->objectName());
        titles.append(a->menu()->title());
    }
    // The list must match exactly, which also proves that mnuPopup is not in the bar: a sixth
    // entry would fail here.
    QCOMPARE(names, (QStringList {"mnuFile", "mnuEdit", "mnuCompile", "mnuView", "mnuHelp"}));
    QCOMPARE(titles, (QStringList {"ファイル(&F)", "編集(&E)", "コンパイル(&C)", "表示(&V)", "ヘルプ(&H)"}));
    // The entry's context menu exists, but never in the menu bar.
    QVERIFY(w.menu(QStringLiteral("mnuPopup")));
    QCOMPARE(w.menu(QStringLiteral("mnuPopup"))->title(), QStringLiteral("ポップアップ"));
}

void TestCommands::menuItemsHaveCaptionsAndShortcuts_data()
{
    QTest::addColumn<QString>("group");
    // This number does double duty. It is the item's index in its menu and also the suffix of its
    // object name, so inserting a line means renumbering the rest of its group.
    QTest::addColumn<int>("line"); // where it stands in its menu, separators counted
    QTest::addColumn<QString>("name"); // the item's name, "-" for a separator
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");

    struct Row {
        const char *group;
        int line;
        const char *name;
        const char *caption;
        const char *shortcut;
    };
    // The five recent-file items have empty captions in a freshly loaded window but still take up
    // their lines, so the separator after them stands at 12 and Exit at 13.
    const Row rows[] = {
        {"mnuF", 0, "FileNew", "新規作成(&N)", "Ctrl+N"},
        {"mnuF", 1, "FileOpen", "開く(&O)", "Ctrl+O"},
        {"mnuF", 2, "-", "-", ""},
        {"mnuF", 3, "FileSave", "保存(&S)", "Ctrl+S"},
        {"mnuF", 4, "-", "-", ""},
        {"mnuF", 5, "FileCompilerPath", "VBのパス", ""},
        {"mnuF", 6, "-", "-", ""},
        {"mnuF", 7, "FileRecent1", "", ""},
        {"mnuF", 8, "FileRecent2", "", ""},
        {"mnuF", 9, "FileRecent3", "", ""},
        {"mnuF", 10, "FileRecent4", "", ""},
        {"mnuF", 11, "FileRecent5", "", ""},
        {"mnuF", 12, "-", "-", ""},
        {"mnuF", 13, "FileExit", "終了(&X)", "Ctrl+Q"},
        {"mnuE", 0, "EditAdd", "追加(&A)", "Ctrl+A"},
        {"mnuE", 1, "EditRemove", "削除(&D)", "Del"},
        {"mnuE", 2, "-", "-", ""},
        {"mnuE", 3, "EditClearLog", "ログクリア", ""},
        {"mnuC", 0, "CompileSelected", "選択プロジェクト(&S)", ""},
        {"mnuC", 1, "CompileNeeded", "更新日時で自動判別(&A)", ""},
        {"mnuC", 2, "-", "-", ""},
        {"mnuC", 3, "CompileAll", "全てコンパイル", ""},
        {"mnuV", 0, "ViewToolBar", "ツールバー(&T)", ""},
        {"mnuV", 1, "ViewStatusBar", "ステータスバー(&S)", ""},
        {"mnuV", 2, "-", "-", ""},
        {"mnuV", 3, "ViewLargeIcons", "大きいアイコン(&G)", ""},
        {"mnuV", 4, "ViewSmallIcons", "小さいアイコン(&M)", ""},
        {"mnuV", 5, "ViewList", "一覧(&L)", ""},
        {"mnuV", 6, "ViewDetails", "詳細(&D)", ""},
        {"mnuV", 7, "-", "-", ""},
        {"mnuV", 8, "ViewRefresh", "最新情報に更新(&R)", "F5"},
        {"mnuV", 9, "-", "-", ""},
        {"mnuV", 10, "ViewCheckReferences", "参照も確認する", ""},
        {"mnuH", 0, "HelpAbout", "バージョン情報(&A)", ""},
        {"mnuP", 0, "PopupAdd", "追加", ""},
        {"mnuP", 1, "PopupRemove", "削除", ""},
        {"mnuP", 2, "-", "-", ""},
        {"mnuP", 3, "PopupCompile", "コンパイル", ""},
    };
    for (const Row &r : rows) {
        // The row's tag equals the item's object name, for example "mnuF_3". Captions are decoded
        // as UTF-8 because they hold Japanese text, while the other strings are plain ASCII and
        // come through fromLatin1 unchanged.
        QTest::addRow("%s_%d", r.group, r.line)
            << QString::fromLatin1(r.group) << r.line << QString::fromLatin1(r.name) << QString::fromUtf8(r.caption)
            << QString::fromLatin1(r.shortcut);
    }
}

void TestCommands::menuItemsHaveCaptionsAndShortcuts()
{
    QFETCH(QString, group);
    QFETCH(int, line);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    WindowFixture f;
    frmComp &w = f.load();

    // The line stands at its place in its own menu; the File menu's
    // "同時コンパイル数" stands beside "VBのパス", outside the group.
    QMenu *menu = w.menu(menuOfGroup(group));
    QVERIFY(menu);
    QList<QAction *> items = menu->actions();
    // `items` is a copy, so removing the submenu's action leaves the real menu alone and brings
    // the list back to the table's numbering. With the submenu at index 6, Exit stands at index 14
    // in the real menu and at 13 after the removal.
    if (QMenu *jobs = w.menu(QStringLiteral("mnuJobs")); jobs && group == u"mnuF") {
        QCOMPARE(items.indexOf(jobs->menuAction()), 6);
        items.removeOne(jobs->menuAction());
    }
    // Stops before at() is called with an index out of range, which would assert instead of
    // reporting a failed row.
    QVERIFY(line < items.size());
    QAction *a = items.at(line);
    const QString objectName = group + u'_' + QString::number(line);
    QCOMPARE(a->objectName(), objectName);
    QCOMPARE(w.findChild<QAction *>(objectName), a);
    if (name != u"-") {
        // Separators have no MenuItem value, so only named lines are looked up. The check ties
        // three ways of reaching an item together: its place in the menu, its object name and its
        // enumerator.
        const std::optional<MenuItem> item = named<MenuItem>(name);
        QVERIFY(item);
        QCOMPARE(w.menuItem(*item), a);
    }

    if (caption == u"-") {
        QVERIFY(a->isSeparator());
    } else {
        QVERIFY(!a->isSeparator());
        QCOMPARE(a->text(), caption);
    }
    // An empty string parses to an empty key sequence, which equals that of an action without a
    // shortcut. Rows with "" therefore prove that no shortcut is set.
    QCOMPARE(a->shortcut(), QKeySequence::fromString(shortcut, QKeySequence::PortableText));
    // The groups end where the table ends.
    if (group == u"mnuF")
        QCOMPARE(items.size(), 14);
    if (group == u"mnuV")
        QCOMPARE(items.size(), 11);
    if (group == u"mnuH")
        QCOMPARE(items.size(), 1);
    if (group == u"mnuE" || group == u"mnuC" || group == u"mnuP")
        QCOMPARE(items.size(), 4);
}

void TestCommands::statusPanelsHaveKeysAndDesignTexts_data()
{
    // An empty key is a valid lookup here: it finds the fixed label in stbVB. The six rows are the
    // same six panels that controlsAreNamedAndAccessible() counts.
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("label") << "stbVB"
                           << ""
                           << "VBのパス";
    QTest::newRow("VBPath") << "stbVB"
                            << "VBPath"
                            << "";
    QTest::newRow("Count") << "stbComp"
                           << "Count"
                           << "";
    QTest::newRow("FileName") << "stbComp"
                              << "FileName"
                              << "";
    QTest::newRow("Info") << "stbComp"
                          << "Info"
                          << "";
    QTest::newRow("Save") << "stbComp"
                          << "Save"
                          << "保存";
}

void TestCommands::statusPanelsHaveKeysAndDesignTexts()
{
    QFETCH(QString, bar);
    QFETCH(QString, key);
    QFETCH(QString, text);
    // As designed, before the load fills any panel.
    WindowFixture f;
    // Built directly from the fixture's context, not through f.load(). Being declared after the
    // fixture, the window is destroyed first, while that context still exists.
    frmComp w(f.context);
    auto *statusBar = w.findChild<StatusBar *>(bar);
    QVERIFY(statusBar);
    StatusPanel *panel = statusBar->panel(key);
    QVERIFY(panel);
    QCOMPARE(panel->text(), text);
    QCOMPARE(accessibleNameOf(panel), text);
    // The label has no key, so only keyed panels are checked for an object name and for the
    // window's own lookup.
    if (!key.isEmpty()) {
        QCOMPARE(panel->objectName(), key);
        QCOMPARE(w.panel(key), panel);
    }
}

void TestCommands::statusPanelsSpeakWhatTheyShow()
{
    WindowFixture f;
    frmComp &w = loadTwoProjects(f);
    w.UpdateCommandState();
    StatusPanel *count = w.panel(QStringLiteral("Count"));
    // Two projects are loaded, so the digit 2 must appear in the text. It must be gone after the
    // list is emptied below, which proves that the accessible name changed with the text and was
    // not merely set once.
    QVERIFY(count->text().contains(u'2'));
    QCOMPARE(accessibleNameOf(count), count->text());
    QCOMPARE(accessibleNameOf(w.panel(QStringLiteral("FileName"))), w.fileName());

    // The name follows the text, and the bar lists the panel as its child.
    w.NewCompileList();
    w.UpdateCommandState();
    QCOMPARE(accessibleNameOf(count), count->text());
    QVERIFY(!count->text().contains(u'2'));
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(w.bottomStatusBar());
    // indexOfChild() gives -1 for an interface that is not a child, so any index from zero up
    // means that a screen reader can reach the panel through its bar.
    QVERIFY(bar->indexOfChild(QAccessible::queryAccessibleInterface(count)) >= 0);
}

void TestCommands::controlsAreNamedAndAccessible()
{
    WindowFixture f;
    frmComp &w = f.load();
    for (const char *name : {"clbComp", "tlbComp", "stbVB", "stbComp", "lsvProject", "picVS", "lsvlog"}) {
        auto *control = w.findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(control, name);
        // The toolbar is reached through its band and its buttons.
        if (qstrcmp(name, "tlbComp") != 0)
            QVERIFY2(!control->accessibleName().isEmpty(), name);
    }
    // The casts bring both sides to QWidget *, since QCOMPARE wants operands of one type.
    // Comparing addresses shows that the named widget and the accessor's widget are the same
    // object, not two with similar roles.
    QCOMPARE(w.findChild<QWidget *>(QStringLiteral("lsvProject")), static_cast<QWidget *>(w.projectList()));
    QCOMPARE(w.findChild<QWidget *>(QStringLiteral("lsvlog")), static_cast<QWidget *>(w.logList()));
    QCOMPARE(w.findChild<QWidget *>(QStringLiteral("picVS")), w.splitterBar());
    QCOMPARE(w.findChild<QWidget *>(QStringLiteral("clbComp")), w.bandContainer());

    int buttons = 0;
    for (QToolButton *b : w.findChildren<QToolButton *>()) {
        if (!b->objectName().startsWith(QStringLiteral("tlbComp_")))
            continue; // the toolbar's own extension button
        ++buttons;
        QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
    }
    // The ten buttons are the same ones whose order toolbarButtonsStandInOrderWithCaptions()
    // compares. Counting them guards against a loop that passes because it found nothing to check.
    QCOMPARE(buttons, 10);
    int panels = 0;
    for (StatusPanel *p : w.findChildren<StatusPanel *>()) {
        ++panels;
        // A screen reader reads what the panel shows, not its key.
        QCOMPARE(accessibleNameOf(p), p->text());
    }
    QCOMPARE(panels, 6);
    for (StatusBar *bar : {w.bottomStatusBar(), w.compilerStatusBar()}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::StatusBar);
        QVERIFY(!face->text(QAccessible::Name).isEmpty());
    }
    // Both views are checked, whichever one the current mode is showing, because the user can
    // switch between them at any time.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(w.projectList()->iconView()),
                                    static_cast<QAbstractItemView *>(w.projectList()->detailsView())})
        QVERIFY(!view->accessibleName().isEmpty());
}

// ---------------------------------------------------------------- the command state

void TestCommands::commandStateFollowsTheData_data()
{
    QTest::addColumn<QString>("source"); // none, file, file emptied, added
    QTest::addColumn<int>("fresh");
    QTest::addColumn<int>("stale");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("compiler"); // usable, empty, folder, gone
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("count");

    // The rows show the rule for saving: it is enabled by a file name or by entries in the list.
    // An emptied list that still has its file name can be saved, and so can added projects without
    // a file name; only having neither leaves just "Open" and "Add".
    const QStringList base {"Open", "Add"};
    const QStringList saveable {"Open", "Save", "Add", "FileSave"};
    QTest::newRow("empty, no file name") << "none" << 0 << 0 << 0 << "usable" << base << "0件のファイル";
    QTest::newRow("loaded, then every entry removed")
        << "file emptied" << 1 << 1 << 0 << "usable" << saveable << "0件のファイル";
    QTest::newRow("added, no file name, nothing selected")
        << "added" << 1 << 0 << 0 << "usable" << saveable + QStringList {"AllComp", "CompileAll"} << "1件のファイル";
    // Each compile command needs something further besides a usable compiler: a selection for
    // SelComp, a stale entry for AutoComp, and any entry at all for AllComp. Here all three
    // conditions hold, with one fresh project, one stale one and the first selected.
    QTest::newRow("selected, one needs compiling")
        << "file" << 1 << 1 << 1 << "usable"
        << saveable
            + QStringList {"Delete", "SelComp", "AutoComp", "AllComp", "EditRemove", "CompileSelected", "CompileNeeded",
                           "CompileAll"}
        << "2件のファイル";
    // Without a usable compiler the compile commands go off, but saving and deleting stay on. An
    // empty path, a folder and a file that does not exist must all have the same effect.
    const QStringList editable = saveable + QStringList {"Delete", "EditRemove"};
    QTest::newRow("compiler path empty") << "file" << 1 << 1 << 1 << "empty" << editable << "2件のファイル";
    QTest::newRow("compiler path a folder") << "file" << 1 << 1 << 1 << "folder" << editable << "2件のファイル";
    QTest::newRow("compiler file gone") << "file" << 1 << 1 << 1 << "gone" << editable << "2件のファイル";
    // Nothing is selected, so Delete and SelComp stay off while the other compile commands are on.
    // Twelve entries also check a count of two digits.
    QTest::newRow("twelve entries, all stale")
        << "file" << 0 << 12 << 0 << "usable"
        << saveable + QStringList {"AutoComp", "AllComp", "CompileNeeded", "CompileAll"}
        << "12件のファイル";
}

void TestCommands::commandStateFollowsTheData()
{
    QFETCH(QString, source);
    QFETCH(int, fresh);
    QFETCH(int, stale);
    QFETCH(int, selected);
    QFETCH(QString, compiler);
    QFETCH(QStringList, enabled);
    QFETCH(QString, count);

    WindowFixture f;
    if (compiler != u"empty")
        f.useStandInCompiler();
    const QStringList projects = makeProjects(f, fresh, stale);
    frmComp &w = f.load();
    // Adding through the dialog, one answer per project, fills the list without giving it a file
    // name. Loading a list through the fixture is the way to get one.
    if (source == u"added") {
        for (const QString &p : projects) {
            f.dialogs.fileAnswers = {p};
            w.AddProjectsDialog();
        }
    } else if (source != u"none") {
        f.loadProjects(projects);
    }
    if (source == u"file emptied") {
        // The range covers row 0 to the last row, and the Rows flag widens it to whole rows, so
        // every entry is selected before the Edit item removes them.
        w.projectList()->selectionModel()->select(
            QItemSelection(w.projectModel()->index(0, 0), w.projectModel()->index(w.projectModel()->count() - 1, 0)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.menuItem(MenuItem::EditRemove)->trigger();
        // Checks the set-up itself. Otherwise a removal that did nothing would show up later as a
        // puzzling difference in the enabled commands.
        QCOMPARE(w.projectModel()->count(), 0);
    }
    for (int i = 0; i < selected; ++i)
        w.projectList()->setSelected(i, true);
    // The compiler path is tested on the disk each time.
    if (compiler == u"folder")
        w.setCompilerPath(f.path(QStringLiteral("program")));
    else if (compiler == u"gone")
        w.setCompilerPath(f.path(QStringLiteral("program/VB6.EXE")));

    const QStringList everything = kSevenButtons + kStateItems;
    // The Compile menu has to be opened after another one. Its CompileNeeded item copies the
    // AutoComp button as it stood before the opening, as compileItemFollowsAutoCompAsItStood()
    // shows, so the File and Edit menus must have recomputed that button first.
    const SeenMenu file = openFromMenuBar(w, QStringLiteral("mnuFile"));
    const SeenMenu edit = openFromMenuBar(w, QStringLiteral("mnuEdit"));
    const SeenMenu compile = openFromMenuBar(w, QStringLiteral("mnuCompile"));
    QVERIFY(file.shown && edit.shown && compile.shown);
    QStringList sortedEnabled = enabled;
    // enabledOf() answers in the order of `everything`, while the rows list names in groups that
    // are easier to read. Sorting both sides leaves only the content to be compared.
    sortedEnabled.sort();
    QStringList actual = enabledOf(w, everything);
    actual.sort();
    QCOMPARE(actual, sortedEnabled);
    QCOMPARE(enabledOf(w, kNeverDisabled), kNeverDisabled);
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(), count);
    // What the open menus showed is what the items hold.
    for (const SeenMenu &seen : {file, edit, compile}) {
        for (const QString &name : kStateItems) {
            // An item's parent is the menu it belongs to, so each state item is checked only
            // against the snapshot of its own menu. The snapshot holds object names and the row
            // holds item names, which is why one side goes through item().
            if (item(w, name)->parent() == w.menu(seen.name))
                QCOMPARE(seen.enabled.contains(item(w, name)->objectName()), enabled.contains(name));
        }
    }
    // The View menu is opened as well, so that its items have been prepared too before the search
    // for any other disabled item.
    openFromMenuBar(w, QStringLiteral("mnuView"));
    QCOMPARE(otherDisabledItems(w), QStringList {});
}

void TestCommands::everyMenuPreparationRecomputesTheButtons_data()
{
    QTest::addColumn<QString>("menu");
    QTest::newRow("File") << "mnuFile";
    QTest::newRow("Edit") << "mnuEdit";
    QTest::newRow("Compile") << "mnuCompile";
    QTest::newRow("View") << "mnuView";
}

void TestCommands::everyMenuPreparationRecomputesTheButtons()
{
    QFETCH(QString, menu);
    WindowFixture f;
    f.useStandInCompiler();
    const QStringList projects = makeProjects(f, 1, 1);
    frmComp &w = f.load();
    f.loadProjects(projects); // the buttons still show the empty list
    w.projectList()->setSelected(1, true);
    // Proves that the buttons really are out of date at this point. Without it, the check after
    // the opening could pass even if the menu had recomputed nothing.
    QVERIFY(!w.toolButton(QStringLiteral("AllComp"))->isEnabled());

    openFromMenuBar(w, menu);
    QCOMPARE(enabledOf(w, kSevenButtons), kSevenButtons);
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(), QStringLiteral("2件のファイル"));
}

void TestCommands::commandsRecomputeAndLayOutAsListed_data()
{
    QTest::addColumn<QString>("command"); // a toolbar key or a menu item
    QTest::addColumn<bool>("recomputes");
    // False here only means that the layout is not checked for that command. The recomputes column
    // is different: it is compared in both directions.
    QTest::addColumn<bool>("laysOut");
    for (const char *key :
         {"New", "Open", "Save", "Add", "Delete", "SelComp", "AutoComp", "AllComp", "Refresh", "View"})
        QTest::addRow("button %s", key) << QString::fromLatin1(key) << true << true;
    for (const char *name : {"FileNew", "FileOpen", "FileSave", "FileCompilerPath", "EditAdd", "EditRemove",
                             "EditClearLog", "CompileSelected", "CompileNeeded", "CompileAll"})
        QTest::addRow("%s", name) << QString::fromLatin1(name) << true << false;
    for (const char *name : {"ViewToolBar", "ViewStatusBar", "ViewLargeIcons", "ViewRefresh"})
        QTest::addRow("%s", name) << QString::fromLatin1(name) << true << true;
    // The about box and the entry's context menu leave the state as it was.
    for (const char *name : {"HelpAbout", "PopupAdd", "PopupRemove", "PopupCompile"})
        QTest::addRow("%s", name) << QString::fromLatin1(name) << false << false;
}

void TestCommands::commandsRecomputeAndLayOutAsListed()
{
    QFETCH(QString, command);
    QFETCH(bool, recomputes);
    QFETCH(bool, laysOut);
    WindowFixture f;
    frmComp &w = loadTwoProjects(f);
    QCOMPARE(enabledOf(w, kSevenButtons), kSevenButtons);

    // Marks that only a recomputation and a layout put right.
    StatusPanel *count = w.panel(QStringLiteral("Count"));
    // A text that no recomputation would produce. If it is still there after the command, the
    // state was not recomputed. The compiler's status bar is moved out of place below in the same
    // spirit, as a mark for the layout.
    count->setText(QStringLiteral("stale"));
    QWidget *stbVB = w.compilerStatusBar();
    const QRect placed = stbVB->geometry();
    stbVB->setGeometry(7, 7, 20, placed.height());

    if (QAction *a = item(w, command)) {
        // Triggering a disabled action or clicking a disabled button does nothing. Checking first
        // makes a command that could not run look different from one that ran without recomputing.
        QVERIFY(a->isEnabled());
        a->trigger();
    } else {
        QToolButton *button = w.toolButton(command);
        QVERIFY(button->isEnabled());
        button->click();
    }

    QCOMPARE(count->text() != u"stale", recomputes);
    if (laysOut) {
        QCOMPARE(stbVB->x(), 0);
        QCOMPARE(stbVB->width(), w.centralWidget()->width());
    }
}

void TestCommands::mouseReleaseOverTheListEnablesDeleteAndSelComp_data()
{
    QTest::addColumn<ViewMode>("mode");
    QTest::addColumn<bool>("compilerUsable");
    QTest::addColumn<QStringList>("enabled");
    // SelComp needs a usable compiler as well as a selection, whereas Delete needs only the
    // selection. That is why the last row expects Delete alone.
    const QStringList both {"Delete", "SelComp"};
    QTest::newRow("large icons") << ViewMode::LargeIcons << true << both;
    QTest::newRow("small icons") << ViewMode::SmallIcons << true << both;
    QTest::newRow("list") << ViewMode::List << true << both;
    QTest::newRow("details") << ViewMode::Details << true << both;
    QTest::newRow("details, no compiler") << ViewMode::Details << false << QStringList {"Delete"};
}

void TestCommands::mouseReleaseOverTheListEnablesDeleteAndSelComp()
{
    QFETCH(ViewMode, mode);
    QFETCH(bool, compilerUsable);
    QFETCH(QStringList, enabled);
    WindowFixture f;
    if (compilerUsable)
        f.useStandInCompiler();
    const QStringList projects = makeProjects(f, 2, 0);
    frmComp &w = f.load();
    f.loadProjects(projects);
    w.setViewMode(mode);
    w.UpdateCommandState();
    const QStringList pair {"Delete", "SelComp"};
    QCOMPARE(enabledOf(w, pair), QStringList {});

    QWidget *viewport = w.projectList()->currentView()->viewport();
    const QPoint at = rowCentre(w, 1);
    // Makes sure the row is actually on screen in this view mode. A press outside the viewport
    // would select nothing and make the later checks meaningless.
    QVERIFY(viewport->rect().contains(at));
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QVERIFY(w.projectList()->isSelected(1));
    QCOMPARE(enabledOf(w, pair), QStringList {}); // not yet: the release recomputes
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QCOMPARE(enabledOf(w, pair), enabled);
}

void TestCommands::deleteKeyRemovesOnlyWhenSomethingIsSelected_data()
{
    QTest::addColumn<bool>("selectedAtKey");
    QTest::addColumn<int>("countAfter");
    QTest::newRow("nothing selected") << false << 2;
    QTest::newRow("one selected") << true << 1;
}

void TestCommands::deleteKeyRemovesOnlyWhenSomethingIsSelected()
{
    QFETCH(bool, selectedAtKey);
    QFETCH(int, countAfter);
    WindowFixture f;
    frmComp &w = loadTwoProjects(f);
    QVERIFY(makeActive(w));
    // An earlier opening of the Edit menu left its delete item enabled.
    openFromMenuBar(w, QStringLiteral("mnuEdit"));
    QVERIFY(item(w, QStringLiteral("EditRemove"))->isEnabled());
    // The selection is cleared without recomputing anything, so the delete item is still enabled
    // when the key arrives. The command must therefore look at the selection itself and cannot
    // rely on the item being disabled.
    if (!selectedAtKey)
        w.projectList()->selectionModel()->clearSelection();

    QTest::keyClick(&w, Qt::Key_Delete);
    // With nothing selected both entries stay, the list remains unmodified, and the key press
    // leaves the item disabled. With one selected the count drops from 2 to 1, the list becomes
    // modified, and the item stays enabled.
    QCOMPARE(w.projectModel()->count(), countAfter);
    QCOMPARE(w.listModified(), selectedAtKey);
    QCOMPARE(item(w, QStringLiteral("EditRemove"))->isEnabled(), selectedAtKey);
}

void TestCommands::shortcutKeysRunTheirItemsWhenEnabled_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("withList");
    QTest::addColumn<QStringList>("dialogs"); // titles of the file dialogs shown
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("marked");
    // `marked` counts the entries that still carry a mark. The list starts with Stale0 marked, and
    // its executable is written before the key is pressed. Commands that do not evaluate again
    // therefore leave 1, F5 brings it to 0, and an empty list has none.
    QTest::newRow("Ctrl+N empties the list") << "Ctrl+N" << true << QStringList {} << 0 << 0;
    QTest::newRow("Ctrl+O opens a list") << "Ctrl+O" << true << QStringList {"コンパイルリスト読込み"} << 2 << 1;
    QTest::newRow("Ctrl+S saves the list") << "Ctrl+S" << true << QStringList {"コンパイルリスト保存"} << 2 << 1;
    QTest::newRow("Ctrl+S with nothing to save") << "Ctrl+S" << false << QStringList {} << 0 << 0;
    QTest::newRow("Ctrl+A adds projects") << "Ctrl+A" << true << QStringList {"プロジェクトの追加"} << 2 << 1;
    QTest::newRow("F5 evaluates again") << "F5" << true << QStringList {} << 2 << 0;
}

void TestCommands::shortcutKeysRunTheirItemsWhenEnabled()
{
    QFETCH(QString, keys);
    QFETCH(bool, withList);
    QFETCH(QStringList, dialogs);
    QFETCH(int, count);
    QFETCH(int, marked);
    WindowFixture f;
    f.useStandInCompiler();
    const QStringList projects = makeProjects(f, 1, 1);
    frmComp &w = f.load();
    if (withList)
        f.loadProjects(projects);
    // Built meanwhile: only a new evaluation takes the mark away.
    ProjectTree(f.path(QStringLiteral("src"))).executable(QStringLiteral("Stale0"), ProjectTree::base() + 3600);
    QVERIFY(makeActive(w));
    // Forgets the dialogs shown during the set-up, so that only those opened by the key press are
    // compared.
    f.dialogs.fileDialogs.clear();

    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    // Each row holds a single key combination, so element 0 is the whole shortcut. It is split
    // into key and modifiers because keyClick() takes them separately.
    QTest::keyClick(&w, Qt::Key(sequence[0].key()), sequence[0].keyboardModifiers());

    QStringList titles;
    for (const ScriptedDialogService::FileDialog &d : f.dialogs.fileDialogs)
        titles.append(d.state.title);
    QCOMPARE(titles, dialogs);
    QCOMPARE(w.projectModel()->count(), count);
    int marks = 0;
    // Adds 1 for each entry whose mark column is not empty.
    for (int i = 0; i < w.projectModel()->count(); ++i)
        marks += w.projectModel()->entryAt(i).subItem(StatusMark).isEmpty() ? 0 : 1;
    QCOMPARE(marks, marked);
}

void TestCommands::shortcutKeysWorkWhileTheMenuBarHasTheFocus_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Ctrl+O") << "Ctrl+O"
                            << "コンパイルリスト読込み";
    QTest::newRow("Ctrl+A") << "Ctrl+A"
                            << "プロジェクトの追加";
}

void TestCommands::shortcutKeysWorkWhileTheMenuBarHasTheFocus()
{
    // Alt, or Escape out of a dropped menu, leaves the keyboard focus in the
    // menu bar; the next shortcut key must still run its item, every time.
    QFETCH(QString, keys);
    QFETCH(QString, dialog);
    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    QVERIFY(makeActive(w));
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    for (int press = 1; press <= 2; ++press) {
        w.menuBar()->setFocus(Qt::MenuBarFocusReason);
        // Focus may arrive only after events have been processed, so this polls instead of
        // checking once. The key is then sent to the menu bar itself, the widget that holds the
        // focus, not to the window.
        QTRY_VERIFY(w.menuBar()->hasFocus());
        f.dialogs.fileDialogs.clear();
        QTest::keyClick(w.menuBar(), Qt::Key(sequence[0].key()), sequence[0].keyboardModifiers());
        QStringList titles;
        for (const ScriptedDialogService::FileDialog &d : f.dialogs.fileDialogs)
            titles.append(d.state.title);
        QCOMPARE(titles, QStringList {dialog});
    }
}

void TestCommands::compileItemFollowsAutoCompAsItStood_data()
{
    QTest::addColumn<bool>("buttonBefore");
    QTest::newRow("button off, an entry needs compiling") << false;
    QTest::newRow("button on, nothing needs compiling any more") << true;
}

void TestCommands::compileItemFollowsAutoCompAsItStood()
{
    QFETCH(bool, buttonBefore);
    WindowFixture f;
    f.useStandInCompiler();
    const QStringList projects = makeProjects(f, 0, 1);
    frmComp &w = f.load();
    f.loadProjects(projects); // not recomputed: "AutoComp" still off
    // This leaves the button on although nothing needs compiling. UpdateCommandState() turns it on
    // for Stale0, then an executable dated after the sources appears, and the refresh evaluates
    // the project again without touching the button.
    if (buttonBefore) {
        w.UpdateCommandState();
        ProjectTree(f.path(QStringLiteral("src"))).executable(QStringLiteral("Stale0"), ProjectTree::base() + 3600);
        w.RefreshAllProjects(); // not recomputed: "AutoComp" still on
    }
    QAction *needed = w.menuItem(MenuItem::CompileNeeded);
    QAction *all = w.menuItem(MenuItem::CompileAll);
    QCOMPARE(w.toolButton(QStringLiteral("AutoComp"))->isEnabled(), buttonBefore);

    SeenMenu seen = openFromMenuBar(w, QStringLiteral("mnuCompile"));
    // On the first opening the item takes the button's old state and the button is recomputed
    // afterwards, so the two disagree. Starting from off, the item stays disabled while the button
    // comes on; the second opening then brings the item level with it.
    QCOMPARE(seen.enabled.contains(needed->objectName()), buttonBefore);
    // CompileAll does not lag behind in this way. It is enabled on the first opening even in the
    // row where no button had been recomputed for the loaded list.
    QVERIFY(all->isEnabled());
    QCOMPARE(w.toolButton(QStringLiteral("AutoComp"))->isEnabled(), !buttonBefore);

    seen = openFromMenuBar(w, QStringLiteral("mnuCompile"));
    QCOMPARE(seen.enabled.contains(needed->objectName()), !buttonBefore);
}

void TestCommands::cancelledCompileLeavesButtonsByItsCaller_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("question");
    // A compile command disables the seven buttons, and cancelling the question does not enable
    // them again. The toolbar and the Compile menu recompute after the call and so show all seven,
    // while the context menu's command leaves them all off.
    QTest::addColumn<QStringList>("enabled");
    // The entry's context menu calls nothing afterwards.
    QTest::newRow("context menu") << "PopupCompile"
                                  << "選択されているプロジェクトをコンパイルします" << QStringList {};
    QTest::newRow("toolbar") << "AllComp"
                             << "全てのプロジェクトをコンパイルします" << kSevenButtons;
    QTest::newRow("Compile menu") << "CompileNeeded"
                                  << "必要なプロジェクトをコンパイルします" << kSevenButtons;
}

void TestCommands::cancelledCompileLeavesButtonsByItsCaller()
{
    QFETCH(QString, command);
    QFETCH(QString, question);
    QFETCH(QStringList, enabled);
    WindowFixture f;
    frmComp &w = loadTwoProjects(f);
    QCOMPARE(enabledOf(w, kSevenButtons), kSevenButtons);
    // Clears the messages of the set-up and then scripts a single Cancel, so the prompts compared
    // below are those of this command alone.
    f.dialogs.messages.clear();
    f.dialogs.answers = {mb::Cancel};

    if (command == u"PopupCompile")
        w.menuItem_Click(MenuItem::PopupCompile);
    else if (QAction *a = item(w, command))
        a->trigger();
    else
        w.tlbComp_ButtonClick(*named<ToolbarButton>(command));

    QCOMPARE(f.dialogs.prompts(), QStringList {question});
    // The run number is still zero, so the cancelled question came before any run was started.
    QCOMPARE(w.runNumber(), 0);
    QCOMPARE(enabledOf(w, kSevenButtons), enabled);
    QCOMPARE(enabledOf(w, kNeverDisabled), kNeverDisabled);
    // The next recomputation puts them right.
    w.UpdateCommandState();
    QCOMPARE(enabledOf(w, kSevenButtons), kSevenButtons);
}

// ---------------------------------------------------------------- context menus and small commands

void TestCommands::rightPressShowsTheListsContextMenus_data()
{
    // An empty menu name and an empty item list mean that no menu may appear, which is what a
    // default SeenMenu holds. The context menus of the log and of the list's empty space are the
    // menu bar's own Edit and View menus with some of their items hidden.
    QTest::addColumn<QString>("target");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("log list") << "log" << Qt::RightButton << "mnuEdit" << QStringList {"ログクリア"};
    QTest::newRow("log list, middle button") << "log" << Qt::MiddleButton << "" << QStringList {};
    QTest::newRow("empty space of the project list")
        << "space" << Qt::RightButton << "mnuView" << kViewModeItems + QStringList {"-", "最新情報に更新(&R)"};
    QTest::newRow("selected entry") << "selected" << Qt::RightButton << "mnuPopup"
                                    << QStringList {"追加", "削除", "-", "コンパイル"};
    QTest::newRow("unselected entry") << "unselected" << Qt::RightButton << "" << QStringList {};
    QTest::newRow("selected entry, middle button") << "selected" << Qt::MiddleButton << "" << QStringList {};
}

void TestCommands::rightPressShowsTheListsContextMenus()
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
            // Confirms that the chosen point lies below the entries. rowAt() takes coordinates of
            // the list widget, not of the viewport, so the point is mapped to the screen and back.
            QCOMPARE(w.projectList()->rowAt(w.projectList()->mapFromGlobal(viewport->mapToGlobal(at))), -1);
        } else {
            at = rowCentre(w, target == u"selected" ? 0 : 1);
        }
    }

    // The menu waits inside the handling of the press, so the press has to go through
    // whileMenuRuns(). The release can be sent only after the menu has closed.
    const SeenMenu seen = whileMenuRuns([&] { QTest::mousePress(viewport, button, {}, at); });
    QTest::mouseRelease(viewport, button, {}, at);

    QCOMPARE(seen.name, menu);
    QCOMPARE(seen.items, items);
    if (seen.shown)
        QCOMPARE(seen.pos, viewport->mapToGlobal(at));
    // No menu may be left open, neither after a row that showed one nor after a row that should
    // not have.
    QVERIFY(!QApplication::activePopupWidget());
    // A right press leaves the selection as it was.
    QVERIFY(w.projectList()->isSelected(0));
    QVERIFY(!w.projectList()->isSelected(1));
    // The hidden items are back for the menu bar.
    QCOMPARE(openFromMenuBar(w, QStringLiteral("mnuEdit")).items.size(), 4);
    QCOMPARE(openFromMenuBar(w, QStringLiteral("mnuView")).items.size(), 11);
}

void TestCommands::clearLogAsksAndEmptiesToOneBlankRow_data()
{
    QTest::addColumn<int>("answer");
    // The log starts with one row after loading, and the test adds a header and a blank one, which
    // makes three. OK empties it to a single blank row, and Cancel leaves all three.
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("OK") << int(mb::Ok) << 1;
    QTest::newRow("Cancel") << int(mb::Cancel) << 3;
}

void TestCommands::clearLogAsksAndEmptiesToOneBlankRow()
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
    header.comment = QStringLiteral("実行終了");
    w.logModel()->append(header);
    w.logModel()->appendBlank();
    QCOMPARE(w.logModel()->count(), 3);
    // Set before the menu runs, because the question is asked while the item's action is being
    // handled and takes its answer from this list.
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
    // After OK the remaining row must be a blank one. After Cancel the header must still be in row
    // 1, between the row the log started with and the blank row added after it.
    if (rowsAfter == 1)
        QCOMPARE(w.logModel()->rowAt(0).kind, LogRow::Kind::Blank);
    else
        QCOMPARE(w.logModel()->rowAt(1).key, header.key);
}

void TestCommands::aboutBoxGetsTitleAndLogPath()
{
    WindowFixture f;
    frmComp &w = f.load();
    w.menuItem(MenuItem::HelpAbout)->trigger();
    QCOMPARE(f.dialogs.aboutBoxes, 1);
    QCOMPARE(f.dialogs.lastAbout.title, QStringLiteral("VB Fleet"));
    // Both paths are made absolute first, so a relative and an absolute form of the same location
    // compare equal.
    QCOMPARE(QFileInfo(f.dialogs.lastAbout.logPath).absoluteFilePath(),
             QFileInfo(f.path(QStringLiteral("program/compile.log"))).absoluteFilePath());
}

void TestCommands::exitAsksTheSaveQuestionFirst_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    // Each of the three cases is run by menu item and by key, giving six rows. For a clean list
    // the answer is 0 and plays no part, because no question is expected.
    for (const bool byKey : {false, true}) {
        const char *how = byKey ? "Ctrl+Q" : "File item";
        QTest::addRow("%s, clean list", how) << byKey << false << 0 << true;
        QTest::addRow("%s, modified, No", how) << byKey << true << int(mb::No) << true;
        QTest::addRow("%s, modified, Cancel", how) << byKey << true << int(mb::Cancel) << false;
    }
}

void TestCommands::exitAsksTheSaveQuestionFirst()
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
    // A modified list must ask exactly once and a clean one not at all. Comparing the whole list
    // of prompts covers both.
    QCOMPARE(f.dialogs.prompts(),
             modified ? QStringList {QStringLiteral("コンパイルリストを保存しますか？")} : QStringList {});
    QCOMPARE(w.isVisible(), !closes);
    // Cancel must leave everything as it was: the window open, the list still flagged as modified,
    // and both entries in place.
    if (!closes) {
        QVERIFY(w.listModified());
        QCOMPARE(w.projectModel()->count(), 2);
    }
}

void TestCommands::sessionEndAsksAndNeverDiscardsSilently_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("mayAsk");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("mayEnd");
    QTest::newRow("clean list") << false << false << 0 << true;
    QTest::newRow("modified, may ask, No") << true << true << int(mb::No) << true;
    QTest::newRow("modified, may ask, Cancel") << true << true << int(mb::Cancel) << false;
    // When asking is not allowed and there are unsaved changes, the session end has to be refused,
    // because agreeing would lose the list without a word.
    QTest::newRow("modified, may not ask") << true << false << 0 << false;
}

void TestCommands::sessionEndAsksAndNeverDiscardsSilently()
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
    QCOMPARE(f.dialogs.prompts(),
             modified && mayAsk ? QStringList {QStringLiteral("コンパイルリストを保存しますか？")} : QStringList {});
    // The list is still there either way; only an answer clears the flag.
    QCOMPARE(w.projectModel()->count(), 2);
    // The flag is cleared in just one case: the list was modified, the question could be asked,
    // and the answer was No. Cancel leaves it set, and so does a session end that may not ask.
    QCOMPARE(w.listModified(), modified && !(mayAsk && answer == mb::No));
}

// ---------------------------------------------------------------- layout and view options

void TestCommands::viewMenuMarksTheBarsAndTheMode_data()
{
    // Four rows cover every combination of the two bars and, at the same time, each of the four
    // view modes once.
    QTest::addColumn<bool>("toolbar");
    QTest::addColumn<bool>("statusBar");
    QTest::addColumn<ViewMode>("mode");
    QTest::newRow("both bars, large icons") << true << true << ViewMode::LargeIcons;
    QTest::newRow("no toolbar, small icons") << false << true << ViewMode::SmallIcons;
    QTest::newRow("no status bar, list") << true << false << ViewMode::List;
    QTest::newRow("no bars, details") << false << false << ViewMode::Details;
}

void TestCommands::viewMenuMarksTheBarsAndTheMode()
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
    // The expected captions are built in menu order, bars before modes, because describe()
    // collects them in that order. The exact comparison also proves that only one mode is marked.
    expected.append(kViewModeItems[int(mode)]);
    QCOMPARE(seen.checked, expected);
    QCOMPARE(seen.items.size(), 11);

    // The items reverse the marks and the bars with them.
    w.menuItem(MenuItem::ViewToolBar)->trigger();
    w.menuItem(MenuItem::ViewStatusBar)->trigger();
    // Reads as "hidden now if it was shown before". isHidden() reports the widget's own explicit
    // state, so the result does not depend on whether its parents are on screen.
    QCOMPARE(w.bandContainer()->isHidden(), toolbar);
    QCOMPARE(w.bottomStatusBar()->isHidden(), statusBar);
    QCOMPARE(w.menuItem(MenuItem::ViewToolBar)->isChecked(), !toolbar);
    QCOMPARE(w.menuItem(MenuItem::ViewStatusBar)->isChecked(), !statusBar);
}

void TestCommands::viewButtonCyclesThroughTheFourModes_data()
{
    QTest::addColumn<ViewMode>("start");
    QTest::newRow("large icons") << ViewMode::LargeIcons;
    QTest::newRow("small icons") << ViewMode::SmallIcons;
    QTest::newRow("list") << ViewMode::List;
    QTest::newRow("details") << ViewMode::Details;
}

void TestCommands::viewButtonCyclesThroughTheFourModes()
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
        // The mode advances by one and wraps after the last. Starting from value 3, the first
        // click gives (3 + 1) % 4 = 0, and the fourth click is back at 3. The bar is moved out of
        // place before each click so that every layout is detected separately.
        QCOMPARE(int(w.viewMode()), (int(start) + click) % 4);
        QCOMPARE(stbVB->x(), 0); // laid out again
    }
    QCOMPARE(w.viewMode(), start);
}

void TestCommands::viewDropDownOffersOnlyTheModesUnderTheButton()
{
    WindowFixture f;
    frmComp &w = f.load();
    w.setViewMode(ViewMode::List);
    auto *button = qobject_cast<ViewToolButton *>(w.toolButton(QStringLiteral("View")));
    QVERIFY(button);
    const QPoint arrow = button->arrowRect().center();
    // The point must lie to the right of x = 5, where viewButtonCyclesThroughTheFourModes() clicks
    // the main part. Otherwise the two tests could be hitting the same part of the button.
    QVERIFY(arrow.x() > 5);

    // The arrow of the real button.
    SeenMenu seen = whileMenuRuns([&] { QTest::mouseClick(button, Qt::LeftButton, {}, arrow); });
    // This is the menu bar's own View menu with everything but the four modes hidden. The last
    // line of the test checks that all eleven items are back afterwards.
    QCOMPARE(seen.name, QStringLiteral("mnuView"));
    QCOMPARE(seen.items, kViewModeItems);
    QCOMPARE(seen.checked, QStringList {QStringLiteral("一覧(&L)")});
    // The menu's top left corner belongs at the button's bottom left corner. mapToGlobal() is
    // needed because a popup's position is given in screen coordinates.
    QCOMPARE(seen.pos, button->mapToGlobal(QPoint(0, button->height())));
    QCOMPARE(w.viewMode(), ViewMode::List); // the arrow is not a click

    // A mode chosen there is set.
    seen = whileMenuRuns([&] { w.tlbComp_ButtonDropDown(ToolbarButton::View); }, QStringLiteral("詳細(&D)"));
    QVERIFY(seen.shown);
    QCOMPARE(w.viewMode(), ViewMode::Details);

    QCOMPARE(openFromMenuBar(w, QStringLiteral("mnuView")).items.size(), 11);
}

void TestCommands::dropDownOfAnotherButtonDoesNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Open") << "Open";
    QTest::newRow("Refresh") << "Refresh";
    QTest::newRow("key in other letter case") << "view";
    QTest::newRow("empty key") << "";
}

void TestCommands::dropDownOfAnotherButtonDoesNothing()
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

void TestCommands::hiddenBarsGiveTheListsTheirRoom_data()
{
    QTest::addColumn<bool>("hideToolbar");
    QTest::addColumn<bool>("hideStatusBar");
    QTest::newRow("both shown") << false << false;
    QTest::newRow("toolbar hidden") << true << false;
    QTest::newRow("status bar hidden") << false << true;
    QTest::newRow("both hidden") << true << true;
}

void TestCommands::hiddenBarsGiveTheListsTheirRoom()
{
    QFETCH(bool, hideToolbar);
    QFETCH(bool, hideStatusBar);
    WindowFixture f;
    frmComp &w = f.load();
    // Both positions are taken before anything is hidden, so that the end of the test can show
    // that the splitter did not move.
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
    // The lower list ends at the top of the status bar, or at the bottom of the client area when
    // the bar is hidden. Edges are computed as y() + height() because QRect::bottom() is one less
    // than that.
    const int bottom = client->height() - (hideStatusBar ? 0 : w.bottomStatusBar()->height());
    const QRect lower = w.logList()->geometry();
    QVERIFY2(near(lower.y() + lower.height(), bottom), qPrintable(QString::number(lower.y() + lower.height())));
    // With the splitter fixed, the toolbar's room goes to the project list above it and the status
    // bar's room to the log list below. The two lists do not share the gain.
    QCOMPARE(w.splitter()->barTop(), barTop);
    QCOMPARE(w.splitterBar()->y(), barY);
    QCOMPARE(upper.y() + upper.height(), barY);
}

void TestCommands::thirdLogColumnTakesTheExtraWidth()
{
    WindowFixture f;
    frmComp &w = f.load();
    QHeaderView *header = w.logList()->header();
    const int first = header->sectionSize(0);
    const int second = header->sectionSize(1);
    const int third = header->sectionSize(2);

    w.resize(w.width() + 200, w.height());
    // Lets pending resize and layout events run before the columns are measured.
    QCoreApplication::processEvents();

    QCOMPARE(header->sectionSize(0), first);
    QCOMPARE(header->sectionSize(1), second);
    // The whole 200 pixels go to the last of the three columns, and the other two keep their exact
    // width.
    QCOMPARE(header->sectionSize(2), third + 200);
}

void TestCommands::minimisedCaptionShowsTheInfoText_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("caption");
    // The second row covers the fallback: with an empty info panel the minimised window keeps its
    // ordinary title instead of showing a blank caption.
    QTest::newRow("after a run") << "コンパイル終了しました"
                                 << "コンパイル終了しました";
    QTest::newRow("no info text") << ""
                                  << "VB Fleet";
}

void TestCommands::minimisedCaptionShowsTheInfoText()
{
    QFETCH(QString, info);
    QFETCH(QString, caption);
    WindowFixture f;
    frmComp &w = f.load();
    QCOMPARE(w.windowTitle(), QStringLiteral("VB Fleet"));
    w.panel(QStringLiteral("Info"))->setText(info);

    w.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    // Some platforms ignore the request to minimise. The row is then skipped, since the caption is
    // expected to change only in the minimised state.
    if (!w.isMinimized())
        QSKIP("This platform does not minimise windows.");
    QCOMPARE(w.windowTitle(), caption);

    w.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    // Restoring the window must bring back the ordinary title, whatever the info panel holds.
    QCOMPARE(w.windowTitle(), QStringLiteral("VB Fleet"));
}

QTEST_MAIN(TestCommands)
// ---------------------------------------------------------------- why marked

void TestCommands::referencesItemChangesTheRuleAndIsKept()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const qint64 base = ProjectTree::base();
    // The times decide the result. The project is dated base, its executable base + 10 and the
    // referenced library base + 20. The executable is newer than the project but older than the
    // library, so the entry is marked only when references are checked too.
    const QString app = tree.write(
        QStringLiteral("App/App.vbp"),
        {QStringLiteral("Type=Exe"),
         QStringLiteral("Reference=*\\G{11111111-0000-0000-0000-000000000001}#1.0#0#..\\bin\\Comun.dll#Comun"),
         QStringLiteral("ExeName32=\"App.exe\""), QStringLiteral("Path32=\"..\\bin\"")},
        base);
    tree.write(QStringLiteral("bin/App.exe"), {QStringLiteral("x")}, base + 10);
    tree.write(QStringLiteral("bin/Comun.dll"), {QStringLiteral("x")}, base + 20);
    // Takes the window as a parameter because the test looks at two of them in turn, before and
    // after the restart.
    const auto marked = [](frmComp &w) { return !w.projectModel()->entryAt(0).subItem(StatusMark).isEmpty(); };

    frmComp &w = f.load();
    f.loadProjects({app});
    QAction *item = w.menuItem(MenuItem::ViewCheckReferences);
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), QStringLiteral("参照も確認する"));
    QVERIFY(!item->isChecked());
    QVERIFY(!marked(w));

    item->trigger();
    QVERIFY(item->isChecked());
    // The mark appears as soon as the item is triggered, without a separate refresh, so changing
    // the option evaluates the list again.
    QVERIFY(marked(w));

    // Kept for the next start, where a loaded list is judged by it at once.
    f.exitWindow();
    // A second window from the same fixture, used from here on in place of `w`, whose window has
    // been exited. The option was changed only in the first one, so finding it on here shows that
    // it was stored.
    frmComp &again = f.load();
    f.loadProjects({app});
    QVERIFY(marked(again));
    QVERIFY(again.menuItem(MenuItem::ViewCheckReferences)->isChecked());
    again.menuItem(MenuItem::ViewCheckReferences)->trigger();
    QVERIFY(!marked(again));
}

void TestCommands::markTellsWhyInATooltip_data()
{
    QTest::addColumn<ViewMode>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("why");

    // In details view the reason belongs to the mark's own column, and the name column must not
    // show it. The icon and list modes have no such column, so there the tooltip is expected over
    // the entry itself.
    QTest::newRow("details, over the mark") << ViewMode::Details << int(StatusMark) << true;
    QTest::newRow("details, over the name") << ViewMode::Details << 0 << false;
    QTest::newRow("large icons") << ViewMode::LargeIcons << 0 << true;
    QTest::newRow("list") << ViewMode::List << 0 << true;
}

void TestCommands::markTellsWhyInATooltip()
{
    QFETCH(ViewMode, mode);
    QFETCH(int, column);
    QFETCH(bool, why);

    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const qint64 base = ProjectTree::base();
    const QString project = tree.project(QStringLiteral("App"), base);
    // The executable is dated base + 60. modMain.bas at base + 70 and clsWork.cls at base + 62 are
    // both newer, so the expected text names modMain.bas.
    tree.executable(QStringLiteral("App"), base + 60);
    // Two newer files: the tooltip names the newest, not the first one met.
    ProjectTree::setTime(tree.path(QStringLiteral("App/modMain.bas")), base + 70);
    ProjectTree::setTime(tree.path(QStringLiteral("App/clsWork.cls")), base + 62);
    f.loadProjects({project});
    w.setViewMode(mode);
    // The view lays out its items while handling events. Without this, visualRect() might describe
    // the layout of the previous mode.
    QCoreApplication::processEvents();

    QAbstractItemView *view = w.projectList()->currentView();
    const QModelIndex index = view->model()->index(0, column);
    const QPoint at = view->visualRect(index).center();
    // Carries the position twice, in viewport coordinates and in screen coordinates. Sending the
    // event directly avoids waiting for the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    // Removes any tooltip left from an earlier row, so a text found afterwards comes from this
    // event.
    QToolTip::hideText();
    QCoreApplication::sendEvent(view->viewport(), &help);
    const QString expected
        = QStringLiteral("modMain.bas (%1) が実行ファイルより新しい")
              .arg(QDateTime::fromSecsSinceEpoch(base + 70).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    // Where no reason is expected, only this particular text is ruled out. Another tooltip, or
    // none at all, is accepted over the name.
    if (why)
        QCOMPARE(QToolTip::text(), expected);
    else
        QVERIFY(QToolTip::text() != expected);
}

#include "tst_commands.moc"

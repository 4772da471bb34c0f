// Which commands the window enables as its data changes, and the keys and
// clicks that run them.
#include "WindowCommands.h"

class TestEnabledCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_testHandler = qInstallMessageHandler(dropPlatformNotices); }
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
};

void TestEnabledCommands::commandStateFollowsTheData_data()
{
    QTest::addColumn<QString>("source"); // none, file, file emptied, added
    QTest::addColumn<int>("fresh");
    QTest::addColumn<int>("stale");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("compiler"); // usable, empty, folder, gone
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("count");

    const QStringList base {"Open", "Add"};
    const QStringList saveable {"Open", "Save", "Add", "FileSave"};
    QTest::newRow("empty, no file name") << "none" << 0 << 0 << 0 << "usable" << base << pinned::fileCount(0);
    QTest::newRow("loaded, then every entry removed")
        << "file emptied" << 1 << 1 << 0 << "usable" << saveable << pinned::fileCount(0);
    QTest::newRow("added, no file name, nothing selected")
        << "added" << 1 << 0 << 0 << "usable" << saveable + QStringList {"AllComp", "CompileAll"}
        << pinned::fileCount(1);
    QTest::newRow("selected, one needs compiling")
        << "file" << 1 << 1 << 1 << "usable"
        << saveable + QStringList {"Delete",     "SelComp",         "AutoComp",      "AllComp",
                                   "EditRemove", "CompileSelected", "CompileNeeded", "CompileAll"}
        << pinned::fileCount(2);
    const QStringList editable = saveable + QStringList {"Delete", "EditRemove"};
    QTest::newRow("compiler path empty") << "file" << 1 << 1 << 1 << "empty" << editable << pinned::fileCount(2);
    QTest::newRow("compiler path a folder") << "file" << 1 << 1 << 1 << "folder" << editable << pinned::fileCount(2);
    QTest::newRow("compiler file gone") << "file" << 1 << 1 << 1 << "gone" << editable << pinned::fileCount(2);
    QTest::newRow("twelve entries, all stale")
        << "file" << 0 << 12 << 0 << "usable"
        << saveable + QStringList {"AutoComp", "AllComp", "CompileNeeded", "CompileAll"} << pinned::fileCount(12);
}

void TestEnabledCommands::commandStateFollowsTheData()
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
    if (source == u"added") {
        for (const QString &p : projects) {
            f.dialogs.fileAnswers = {p};
            w.AddProjectsDialog();
            QVERIFY(WindowFixture::waitForPassOf(w));
        }
    } else if (source != u"none") {
        f.loadProjects(projects);
    }
    if (source == u"file emptied") {
        w.projectList()->selectionModel()->select(
            QItemSelection(w.projectList()->viewIndex(0), w.projectList()->viewIndex(w.projectModel()->count() - 1)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.menuItem(MenuItem::EditRemove)->trigger();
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
    const SeenMenu file = openFromMenuBar(w, QStringLiteral("mnuFile"));
    const SeenMenu edit = openFromMenuBar(w, QStringLiteral("mnuEdit"));
    const SeenMenu compile = openFromMenuBar(w, QStringLiteral("mnuCompile"));
    QVERIFY(file.shown && edit.shown && compile.shown);
    QStringList sortedEnabled = enabled;
    sortedEnabled.sort();
    QStringList actual = enabledOf(w, everything);
    actual.sort();
    QCOMPARE(actual, sortedEnabled);
    QCOMPARE(enabledOf(w, kNeverDisabled), kNeverDisabled);
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(), count);
    // What the open menus showed is what the items hold.
    for (const SeenMenu &seen : {file, edit, compile}) {
        for (const QString &name : kStateItems) {
            if (item(w, name)->parent() == w.menu(seen.name))
                QCOMPARE(seen.enabled.contains(item(w, name)->objectName()), enabled.contains(name));
        }
    }
    openFromMenuBar(w, QStringLiteral("mnuView"));
    QCOMPARE(otherDisabledItems(w), QStringList {});
}

void TestEnabledCommands::everyMenuPreparationRecomputesTheButtons_data()
{
    QTest::addColumn<QString>("menu");
    QTest::newRow("File") << "mnuFile";
    QTest::newRow("Edit") << "mnuEdit";
    QTest::newRow("Compile") << "mnuCompile";
    QTest::newRow("View") << "mnuView";
}

void TestEnabledCommands::everyMenuPreparationRecomputesTheButtons()
{
    QFETCH(QString, menu);
    WindowFixture f;
    f.useStandInCompiler();
    const QStringList projects = makeProjects(f, 1, 1);
    frmComp &w = f.load();
    f.loadProjects(projects); // the buttons still show the empty list
    w.projectList()->setSelected(1, true);
    QVERIFY(!w.toolButton(QStringLiteral("AllComp"))->isEnabled());

    openFromMenuBar(w, menu);
    QCOMPARE(enabledOf(w, kSevenButtons), kSevenButtons);
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(), pinned::fileCount(2));
}

void TestEnabledCommands::commandsRecomputeAndLayOutAsListed_data()
{
    QTest::addColumn<QString>("command"); // a toolbar key or a menu item
    QTest::addColumn<bool>("recomputes");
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

void TestEnabledCommands::commandsRecomputeAndLayOutAsListed()
{
    QFETCH(QString, command);
    QFETCH(bool, recomputes);
    QFETCH(bool, laysOut);
    WindowFixture f;
    frmComp &w = loadTwoProjects(f);
    QCOMPARE(enabledOf(w, kSevenButtons), kSevenButtons);

    // Marks that only a recomputation and a layout put right.
    StatusPanel *count = w.panel(QStringLiteral("Count"));
    count->setText(QStringLiteral("stale"));
    QWidget *stbVB = w.compilerStatusBar();
    const QRect placed = stbVB->geometry();
    stbVB->setGeometry(7, 7, 20, placed.height());

    if (QAction *a = item(w, command)) {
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

void TestEnabledCommands::mouseReleaseOverTheListEnablesDeleteAndSelComp_data()
{
    QTest::addColumn<ViewMode>("mode");
    QTest::addColumn<bool>("compilerUsable");
    QTest::addColumn<QStringList>("enabled");
    const QStringList both {"Delete", "SelComp"};
    QTest::newRow("large icons") << ViewMode::LargeIcons << true << both;
    QTest::newRow("small icons") << ViewMode::SmallIcons << true << both;
    QTest::newRow("list") << ViewMode::List << true << both;
    QTest::newRow("details") << ViewMode::Details << true << both;
    QTest::newRow("details, no compiler") << ViewMode::Details << false << QStringList {"Delete"};
}

void TestEnabledCommands::mouseReleaseOverTheListEnablesDeleteAndSelComp()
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
    QVERIFY(viewport->rect().contains(at));
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QVERIFY(w.projectList()->isSelected(1));
    QCOMPARE(enabledOf(w, pair), QStringList {}); // not yet: the release recomputes
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QCOMPARE(enabledOf(w, pair), enabled);
}

void TestEnabledCommands::deleteKeyRemovesOnlyWhenSomethingIsSelected_data()
{
    QTest::addColumn<bool>("selectedAtKey");
    QTest::addColumn<int>("countAfter");
    QTest::newRow("nothing selected") << false << 2;
    QTest::newRow("one selected") << true << 1;
}

void TestEnabledCommands::deleteKeyRemovesOnlyWhenSomethingIsSelected()
{
    QFETCH(bool, selectedAtKey);
    QFETCH(int, countAfter);
    WindowFixture f;
    frmComp &w = loadTwoProjects(f);
    QVERIFY(makeActive(w));
    // An earlier opening of the Edit menu left its delete item enabled.
    openFromMenuBar(w, QStringLiteral("mnuEdit"));
    QVERIFY(item(w, QStringLiteral("EditRemove"))->isEnabled());
    if (!selectedAtKey)
        w.projectList()->selectionModel()->clearSelection();

    QTest::keyClick(&w, Qt::Key_Delete);
    QCOMPARE(w.projectModel()->count(), countAfter);
    QCOMPARE(w.listModified(), selectedAtKey);
    QCOMPARE(item(w, QStringLiteral("EditRemove"))->isEnabled(), selectedAtKey);
}

void TestEnabledCommands::shortcutKeysRunTheirItemsWhenEnabled_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("withList");
    QTest::addColumn<QStringList>("dialogs"); // titles of the file dialogs shown
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("marked");
    QTest::newRow("Ctrl+N empties the list") << "Ctrl+N" << true << QStringList {} << 0 << 0;
    QTest::newRow("Ctrl+O opens a list") << "Ctrl+O" << true << QStringList {pinned::kOpenListTitle} << 2 << 1;
    QTest::newRow("Ctrl+S saves the list") << "Ctrl+S" << true << QStringList {pinned::kSaveListTitle} << 2 << 1;
    QTest::newRow("Ctrl+S with nothing to save") << "Ctrl+S" << false << QStringList {} << 0 << 0;
    QTest::newRow("Ctrl+A adds projects") << "Ctrl+A" << true << QStringList {pinned::kAddProjectsTitle} << 2 << 1;
    QTest::newRow("F5 evaluates again") << "F5" << true << QStringList {} << 2 << 0;
}

void TestEnabledCommands::shortcutKeysRunTheirItemsWhenEnabled()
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
    f.dialogs.fileDialogs.clear();

    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    QTest::keyClick(&w, Qt::Key(sequence[0].key()), sequence[0].keyboardModifiers());
    QVERIFY(f.waitForPass());

    QStringList titles;
    for (const ScriptedDialogService::FileDialog &d : f.dialogs.fileDialogs)
        titles.append(d.state.title);
    QCOMPARE(titles, dialogs);
    QCOMPARE(w.projectModel()->count(), count);
    int marks = 0;
    for (int i = 0; i < w.projectModel()->count(); ++i)
        marks += w.projectModel()->entryAt(i).subItem(StatusMark).isEmpty() ? 0 : 1;
    QCOMPARE(marks, marked);
}

void TestEnabledCommands::shortcutKeysWorkWhileTheMenuBarHasTheFocus_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Ctrl+O") << "Ctrl+O" << pinned::kOpenListTitle;
    QTest::newRow("Ctrl+A") << "Ctrl+A" << pinned::kAddProjectsTitle;
}

void TestEnabledCommands::shortcutKeysWorkWhileTheMenuBarHasTheFocus()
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
        QTRY_VERIFY(w.menuBar()->hasFocus());
        f.dialogs.fileDialogs.clear();
        QTest::keyClick(w.menuBar(), Qt::Key(sequence[0].key()), sequence[0].keyboardModifiers());
        QStringList titles;
        for (const ScriptedDialogService::FileDialog &d : f.dialogs.fileDialogs)
            titles.append(d.state.title);
        QCOMPARE(titles, QStringList {dialog});
    }
}

void TestEnabledCommands::compileItemFollowsAutoCompAsItStood_data()
{
    QTest::addColumn<bool>("buttonBefore");
    QTest::newRow("button off, an entry needs compiling") << false;
    QTest::newRow("button on, nothing needs compiling any more") << true;
}

void TestEnabledCommands::compileItemFollowsAutoCompAsItStood()
{
    QFETCH(bool, buttonBefore);
    WindowFixture f;
    f.useStandInCompiler();
    const QStringList projects = makeProjects(f, 0, 1);
    frmComp &w = f.load();
    f.loadProjects(projects); // not recomputed: "AutoComp" still off
    if (buttonBefore) {
        w.UpdateCommandState();
        ProjectTree(f.path(QStringLiteral("src"))).executable(QStringLiteral("Stale0"), ProjectTree::base() + 3600);
        w.RefreshAllProjects(); // not recomputed: "AutoComp" still on
        QVERIFY(f.waitForPass());
    }
    QAction *needed = w.menuItem(MenuItem::CompileNeeded);
    QAction *all = w.menuItem(MenuItem::CompileAll);
    QCOMPARE(w.toolButton(QStringLiteral("AutoComp"))->isEnabled(), buttonBefore);

    SeenMenu seen = openFromMenuBar(w, QStringLiteral("mnuCompile"));
    QCOMPARE(seen.enabled.contains(needed->objectName()), buttonBefore);
    QVERIFY(all->isEnabled());
    QCOMPARE(w.toolButton(QStringLiteral("AutoComp"))->isEnabled(), !buttonBefore);

    seen = openFromMenuBar(w, QStringLiteral("mnuCompile"));
    QCOMPARE(seen.enabled.contains(needed->objectName()), !buttonBefore);
}

void TestEnabledCommands::cancelledCompileLeavesButtonsByItsCaller_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("enabled");
    // The entry's context menu calls nothing afterwards.
    QTest::newRow("context menu") << "PopupCompile" << pinned::kConfirmSelected << QStringList {};
    QTest::newRow("toolbar") << "AllComp" << pinned::kConfirmAll << kSevenButtons;
    QTest::newRow("Compile menu") << "CompileNeeded" << pinned::kConfirmNeeded << kSevenButtons;
}

void TestEnabledCommands::cancelledCompileLeavesButtonsByItsCaller()
{
    QFETCH(QString, command);
    QFETCH(QString, question);
    QFETCH(QStringList, enabled);
    WindowFixture f;
    frmComp &w = loadTwoProjects(f);
    QCOMPARE(enabledOf(w, kSevenButtons), kSevenButtons);
    f.dialogs.messages.clear();
    f.dialogs.answers = {mb::Cancel};

    if (command == u"PopupCompile")
        w.menuItem_Click(MenuItem::PopupCompile);
    else if (QAction *a = item(w, command))
        a->trigger();
    else
        w.tlbComp_ButtonClick(*named<ToolbarButton>(command));

    QCOMPARE(f.dialogs.prompts(), QStringList {question});
    QCOMPARE(w.runNumber(), 0);
    QCOMPARE(enabledOf(w, kSevenButtons), enabled);
    QCOMPARE(enabledOf(w, kNeverDisabled), kNeverDisabled);
    // The next recomputation puts them right.
    w.UpdateCommandState();
    QCOMPARE(enabledOf(w, kSevenButtons), kSevenButtons);
}

QTEST_MAIN(TestEnabledCommands)
#include "tst_enabledcommands.moc"

// The window's controls: toolbar buttons, menus, status panels, their names.
#include "WindowCommands.h"

class TestControls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_testHandler = qInstallMessageHandler(dropPlatformNotices); }
    void toolbarButtonsStandInOrderWithCaptions();
    void menuBarHoldsTheFiveMenus();
    void menuItemsHaveCaptionsAndShortcuts_data();
    void menuItemsHaveCaptionsAndShortcuts();
    void statusPanelsHaveKeysAndDesignTexts_data();
    void statusPanelsHaveKeysAndDesignTexts();
    void controlsAreNamedAndAccessible();
    void statusPanelsSpeakWhatTheyShow();
};

void TestControls::toolbarButtonsStandInOrderWithCaptions()
{
    WindowFixture f;
    frmComp &w = f.load();
    auto *toolbar = w.findChild<QToolBar *>(QStringLiteral("tlbComp"));
    QVERIFY(toolbar);

    QStringList keys;
    QStringList captions;
    QStringList tips;
    for (QAction *a : toolbar->actions()) {
        if (a->isSeparator()) {
            keys.append(QStringLiteral("-"));
            captions.append(QStringLiteral("-"));
            tips.append(QStringLiteral("-"));
            continue;
        }
        auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(a));
        QVERIFY(button);
        const QString key = button->property("key").toString();
        keys.append(key);
        captions.append(button->text());
        QCOMPARE(button->objectName(), QStringLiteral("tlbComp_") + key);
        QCOMPARE(w.toolButton(key), button);
        QVERIFY2(!button->icon().isNull(), qPrintable(key));
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        tips.append(button->toolTip());
        // Only "View" has a drop-down arrow.
        QCOMPARE(button->popupMode() == QToolButton::MenuButtonPopup, key == u"View");
    }
    QCOMPARE(keys,
             (QStringList {"New", "Open", "Save", "-", "Add", "Delete", "-", "SelComp", "AutoComp", "AllComp", "-",
                           "Refresh", "View"}));
    QCOMPARE(captions,
             (QStringList {"新規", "開く", "保存", "-", "追加", "削除", "-", "選択", "自動判別", "全て", "-", "最新",
                           "表示"}));
    // The caption, and the key of the command where it has one.
    QCOMPARE(tips,
             (QStringList {"新規 (Ctrl+N)", "開く (Ctrl+O)", "保存 (Ctrl+S)", "-", "追加 (Ctrl+A)", "削除 (Del)", "-",
                           "選択", "自動判別", "全て", "-", "最新 (F5)", "表示"}));
}

void TestControls::menuBarHoldsTheFiveMenus()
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
    QCOMPARE(names, (QStringList {"mnuFile", "mnuEdit", "mnuCompile", "mnuView", "mnuHelp"}));
    QCOMPARE(titles, (QStringList {"ファイル(&F)", "編集(&E)", "コンパイル(&C)", "表示(&V)", "ヘルプ(&H)"}));
    // The entry's context menu exists, but never in the menu bar.
    QVERIFY(w.menu(QStringLiteral("mnuPopup")));
    QCOMPARE(w.menu(QStringLiteral("mnuPopup"))->title(), QStringLiteral("ポップアップ"));
}

void TestControls::menuItemsHaveCaptionsAndShortcuts_data()
{
    QTest::addColumn<QString>("group");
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
        {"mnuE", 4, "EditCopyLog", "ログをコピー(&C)", "Ctrl+C"},
        {"mnuE", 5, "EditSaveLog", "ログを保存...", ""},
        {"mnuC", 0, "CompileSelected", "選択プロジェクト(&S)", ""},
        {"mnuC", 1, "CompileNeeded", "更新日時で自動判別(&A)", ""},
        {"mnuC", 2, "-", "-", ""},
        {"mnuC", 3, "CompileAll", "全てコンパイル", ""},
        {"mnuC", 4, "-", "-", ""},
        {"mnuC", 5, "CompileOptions", "コンパイルオプション(&O)", ""},
        {"mnuC", 6, "-", "-", ""},
        {"mnuC", 7, "CompileStop", "コンパイル中止(&S)", ""},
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
        {"mnuV", 10, "ViewCheckReferences", "参照も確認する(&K)", ""},
        {"mnuH", 0, "HelpAbout", "バージョン情報(&A)", ""},
        {"mnuH", 1, "HelpLanguage", "Language / 言語", ""},
        {"mnuP", 0, "PopupAdd", "追加", ""},
        {"mnuP", 1, "PopupRemove", "削除", ""},
        {"mnuP", 2, "-", "-", ""},
        {"mnuP", 3, "PopupCompile", "コンパイル", ""},
        {"mnuP", 4, "-", "-", ""},
        {"mnuP", 5, "PopupOpenFolder", "フォルダを開く(&F)", ""},
        {"mnuP", 6, "PopupOpenInIde", "VBで開く(&V)", ""},
    };
    for (const Row &r : rows) {
        QTest::addRow("%s_%d", r.group, r.line) << QString::fromLatin1(r.group) << r.line << QString::fromLatin1(r.name)
                                                << QString::fromUtf8(r.caption) << QString::fromLatin1(r.shortcut);
    }
}

void TestControls::menuItemsHaveCaptionsAndShortcuts()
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
    if (QMenu *jobs = w.menu(QStringLiteral("mnuJobs")); jobs && group == u"mnuF") {
        QCOMPARE(items.indexOf(jobs->menuAction()), 6);
        items.removeOne(jobs->menuAction());
    }
    QVERIFY(line < items.size());
    QAction *a = items.at(line);
    const QString objectName = group + u'_' + QString::number(line);
    QCOMPARE(a->objectName(), objectName);
    QCOMPARE(w.findChild<QAction *>(objectName), a);
    if (name != u"-") {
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
    QCOMPARE(a->shortcut(), QKeySequence::fromString(shortcut, QKeySequence::PortableText));
    // The groups end where the table ends.
    if (group == u"mnuF")
        QCOMPARE(items.size(), 14);
    if (group == u"mnuV")
        QCOMPARE(items.size(), 11);
    if (group == u"mnuH")
        QCOMPARE(items.size(), 2);
    if (group == u"mnuC")
        QCOMPARE(items.size(), 8);
    if (group == u"mnuE")
        QCOMPARE(items.size(), 6);
    if (group == u"mnuP")
        QCOMPARE(items.size(), 7);
}

void TestControls::statusPanelsHaveKeysAndDesignTexts_data()
{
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

void TestControls::statusPanelsHaveKeysAndDesignTexts()
{
    QFETCH(QString, bar);
    QFETCH(QString, key);
    QFETCH(QString, text);
    // As designed, before the load fills any panel.
    WindowFixture f;
    frmComp w(f.context);
    auto *statusBar = w.findChild<StatusBar *>(bar);
    QVERIFY(statusBar);
    StatusPanel *panel = statusBar->panel(key);
    QVERIFY(panel);
    QCOMPARE(panel->text(), text);
    QCOMPARE(accessibleNameOf(panel), text);
    if (!key.isEmpty()) {
        QCOMPARE(panel->objectName(), key);
        QCOMPARE(w.panel(key), panel);
    }
}

void TestControls::statusPanelsSpeakWhatTheyShow()
{
    WindowFixture f;
    frmComp &w = loadTwoProjects(f);
    w.UpdateCommandState();
    StatusPanel *count = w.panel(QStringLiteral("Count"));
    QVERIFY(count->text().contains(u'2'));
    QCOMPARE(accessibleNameOf(count), count->text());
    QCOMPARE(accessibleNameOf(w.panel(QStringLiteral("FileName"))), w.fileName());

    // The name follows the text, and the bar lists the panel as its child.
    w.NewCompileList();
    w.UpdateCommandState();
    QCOMPARE(accessibleNameOf(count), count->text());
    QVERIFY(!count->text().contains(u'2'));
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(w.bottomStatusBar());
    QVERIFY(bar->indexOfChild(QAccessible::queryAccessibleInterface(count)) >= 0);
}

void TestControls::controlsAreNamedAndAccessible()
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
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(w.projectList()->iconView()),
                                    static_cast<QAbstractItemView *>(w.projectList()->detailsView())})
        QVERIFY(!view->accessibleName().isEmpty());
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"

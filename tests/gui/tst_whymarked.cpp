// Why a project is marked: the references item and the mark's tooltip.
#include "WindowCommands.h"

class TestWhyMarked : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_testHandler = qInstallMessageHandler(dropPlatformNotices); }
    void referencesItemChangesTheRuleAndIsKept();
    void markTellsWhyInATooltip_data();
    void markTellsWhyInATooltip();
};

void TestWhyMarked::referencesItemChangesTheRuleAndIsKept()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const qint64 base = ProjectTree::base();
    const QString app = tree.write(
        QStringLiteral("App/App.vbp"),
        {QStringLiteral("Type=Exe"),
         QStringLiteral("Reference=*\\G{11111111-0000-0000-0000-000000000001}#1.0#0#..\\bin\\Comun.dll#Comun"),
         QStringLiteral("ExeName32=\"App.exe\""), QStringLiteral("Path32=\"..\\bin\"")},
        base);
    tree.write(QStringLiteral("bin/App.exe"), {QStringLiteral("x")}, base + 10);
    tree.write(QStringLiteral("bin/Comun.dll"), {QStringLiteral("x")}, base + 20);
    const auto marked = [](frmComp &w) { return !w.projectModel()->entryAt(0).subItem(StatusMark).isEmpty(); };

    frmComp &w = f.load();
    f.loadProjects({app});
    QAction *item = w.menuItem(MenuItem::ViewCheckReferences);
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), QStringLiteral("参照も確認する(&K)"));
    QVERIFY(!item->isChecked());
    QVERIFY(!marked(w));

    item->trigger();
    QVERIFY(f.waitForPass());
    QVERIFY(item->isChecked());
    QVERIFY(marked(w));

    // Kept for the next start, where a loaded list is judged by it at once.
    f.exitWindow();
    frmComp &again = f.load();
    f.loadProjects({app});
    QVERIFY(marked(again));
    QVERIFY(again.menuItem(MenuItem::ViewCheckReferences)->isChecked());
    again.menuItem(MenuItem::ViewCheckReferences)->trigger();
    QVERIFY(f.waitForPass());
    QVERIFY(!marked(again));
}

void TestWhyMarked::markTellsWhyInATooltip_data()
{
    QTest::addColumn<ViewMode>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("why");

    QTest::newRow("details, over the mark") << ViewMode::Details << int(StatusMark) << true;
    QTest::newRow("details, over the name") << ViewMode::Details << 0 << false;
    QTest::newRow("large icons") << ViewMode::LargeIcons << 0 << true;
    QTest::newRow("list") << ViewMode::List << 0 << true;
}

void TestWhyMarked::markTellsWhyInATooltip()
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
    tree.executable(QStringLiteral("App"), base + 60);
    // Two newer files: the tooltip names the newest, not the first one met.
    ProjectTree::setTime(tree.path(QStringLiteral("App/modMain.bas")), base + 70);
    ProjectTree::setTime(tree.path(QStringLiteral("App/clsWork.cls")), base + 62);
    f.loadProjects({project});
    w.setViewMode(mode);
    QCoreApplication::processEvents();

    QAbstractItemView *view = w.projectList()->currentView();
    const QModelIndex index = view->model()->index(0, column);
    const QPoint at = view->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QToolTip::hideText();
    QCoreApplication::sendEvent(view->viewport(), &help);
    const QString expected
        = QStringLiteral("modMain.bas (%1) が実行ファイルより新しい")
              .arg(QDateTime::fromSecsSinceEpoch(base + 70).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    if (why)
        QCOMPARE(QToolTip::text(), expected);
    else
        QVERIFY(QToolTip::text() != expected);
}

QTEST_MAIN(TestWhyMarked)
#include "tst_whymarked.moc"

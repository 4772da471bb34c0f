// The window while its entries are evaluated in the background on a file
// system that answers late or not at all: menus, sorting and the close box
// answer, Esc stops the pass, compile commands wait, and every result lands
// on its own entry.
#include "PassGate.h"
#include "PinnedTexts.h"
#include "WindowCommands.h"
#include "WindowFixture.h"

#include "app/ListPass.h"
#include "app/StatusBar.h"
#include "evaluation/BackgroundPass.h"
#include "list/ProjectListModel.h"

#include <QMenu>
#include <QRegularExpression>

using namespace vbfleet;

namespace {

// A tree as it comes from a Windows machine: native keys, a shared module
// named through "..\" in another letter case than the disk has it, and
// every other project never built.
struct ListTree {
    QStringList keys;
    QSet<QString> stale; // keys that need compiling
    QString list;

    ListTree(WindowFixture &f, int count)
    {
        ProjectTree tree(f.path(QStringLiteral("src")));
        tree.write(QStringLiteral("Shared/modCommon.bas"), {QStringLiteral("x")});
        QStringList lines;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("Proj%1").arg(i, 3, 10, QLatin1Char('0'));
            const QString key = QDir::toNativeSeparators(
                tree.project(name, ProjectTree::base(), {QStringLiteral("Module=Common; ..\\SHARED\\MODCOMMON.BAS")}));
            if (i % 2 == 0)
                tree.executable(name, ProjectTree::base() + 3600);
            else
                stale.insert(key);
            keys.append(key);
            lines.append(key + u'=' + name);
        }
        list = ProjectTree(f.path(QStringLiteral("lists"))).write(QStringLiteral("list.bset"), lines);
    }

    // A row is either evaluated as its own project is, or was not reached
    // and shows neither a mark nor a picture.
    static bool reached(const ProjectEntry &e) { return e.icon != EntryIcon::None; }
    bool rightMark(const ProjectEntry &e) const
    {
        return e.subItem(StatusMark) == (stale.contains(e.key) ? pinned::kMarked : QString());
    }
};

QString info(const frmComp &w)
{
    return w.panel(QStringLiteral("Info"))->text();
}

} // namespace

class TestBackgroundPass : public QObject {
    Q_OBJECT

private slots:
    void windowAnswersDuringASlowPassAndEscStopsIt();
    void compileCommandsWaitForThePass();
    void commandStateComputedDuringThePassIsComputedAgain();
    void resultsLandOnTheirEntriesWhileRowsChange();
    void closeBoxAnswersWhileTheShareHangs();
    void anotherListGivesUpThePass();
    void unreadableFoldersAreOneLineInInfo_data();
    void unreadableFoldersAreOneLineInInfo();
    void undecodedFilesAreToldWhenTheLoadsPassEnds();
};

void TestBackgroundPass::windowAnswersDuringASlowPassAndEscStopsIt()
{
    WindowFixture f;
    f.useStandInCompiler();
    const ListTree tree(f, 120);
    frmComp &w = f.load();
    QVERIFY(makeActive(w));
    PassGate gate;
    gate.setDelay(5); // a share a few milliseconds away

    w.LoadCompileList(tree.list);
    QVERIFY(w.evaluating());
    QCOMPARE(w.projectModel()->count(), 120);
    // The rows fill in as their results come, with "n / N" in the panel.
    QTRY_VERIFY(ListTree::reached(w.projectModel()->entryAt(0)));
    QVERIFY(w.evaluating());
    static const QRegularExpression progress(QStringLiteral("^読み込み中・・・ (\\d+) / 120$"));
    QVERIFY2(progress.match(info(w)).hasMatch(), qPrintable(info(w)));

    // A menu opens and answers: its item switches the view.
    QMenu *view = w.menu(QStringLiteral("mnuView"));
    view->popup(w.mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(view->isVisible());
    view->setActiveAction(w.menuItem(MenuItem::ViewDetails));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_COMPARE(w.viewMode(), ViewMode::Details);
    // The list sorts, by name from the last.
    w.SortProjectsByColumn(1);
    w.SortProjectsByColumn(1);
    QVERIFY(w.projectModel()->entryAt(0).key.endsWith(QStringLiteral("Proj119.vbp")));
    QVERIFY(w.evaluating());

    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.evaluating());
    int notReached = 0;
    for (int row = 0; row < w.projectModel()->count(); ++row) {
        const ProjectEntry &e = w.projectModel()->entryAt(row);
        if (ListTree::reached(e))
            QVERIFY2(tree.rightMark(e), qPrintable(e.key));
        else if (++notReached; !e.subItem(StatusMark).isEmpty())
            QFAIL(qPrintable(e.key + QStringLiteral(" keeps a mark it was not given")));
    }
    QVERIFY(notReached > 0);
    QCOMPARE(info(w), pinned::kPassStopped.arg(notReached));
    // Esc has no pass to stop any more.
    QTest::keyClick(&w, Qt::Key_Escape);
    QCOMPARE(info(w), pinned::kPassStopped.arg(notReached));

    // F5 evaluates them all again.
    gate.setDelay(0);
    QTest::keyClick(&w, Qt::Key_F5);
    QVERIFY(w.evaluating());
    QVERIFY(f.waitForPass());
    for (int row = 0; row < w.projectModel()->count(); ++row) {
        const ProjectEntry &e = w.projectModel()->entryAt(row);
        QVERIFY2(ListTree::reached(e) && tree.rightMark(e), qPrintable(e.key));
    }
    // The panel has its text from before the stopped pass back.
    QCOMPARE(info(w), QString());
}

void TestBackgroundPass::compileCommandsWaitForThePass()
{
    WindowFixture f;
    f.useStandInCompiler();
    const ListTree tree(f, 6);
    frmComp &w = f.load();
    f.loadProjects(tree.keys);
    w.projectList()->setSelected(0, true);
    w.UpdateCommandState();
    QVERIFY(w.toolButton(QStringLiteral("AutoComp"))->isEnabled());

    PassGate gate;
    gate.close();
    w.RefreshAllProjects();
    QTRY_VERIFY(gate.held() > 0);
    for (const QString &button : {QStringLiteral("SelComp"), QStringLiteral("AutoComp"), QStringLiteral("AllComp")})
        QVERIFY2(!w.toolButton(button)->isEnabled(), qPrintable(button));
    const SeenMenu compile = openFromMenuBar(w, QStringLiteral("mnuCompile"));
    QVERIFY(compile.shown);
    for (const MenuItem item : {MenuItem::CompileSelected, MenuItem::CompileNeeded, MenuItem::CompileAll})
        QVERIFY(!compile.enabled.contains(w.menuItem(item)->objectName()));
    // Called all the same (a key, a script): nothing is asked, nothing runs.
    w.CompileProjects(CompileMode::Needed);
    w.CompileProjects(CompileMode::All);
    QVERIFY(w.compileSession() == nullptr);
    QVERIFY(f.dialogs.messages.isEmpty());

    gate.open();
    QVERIFY(f.waitForPass());
    // The buttons are back as the command state left them.
    QVERIFY(w.toolButton(QStringLiteral("AutoComp"))->isEnabled());
    QVERIFY(w.toolButton(QStringLiteral("AllComp"))->isEnabled());
}

void TestBackgroundPass::commandStateComputedDuringThePassIsComputedAgain()
{
    // The list named on the command line: the start computes the command
    // state while its pass still runs.
    WindowFixture f;
    f.useStandInCompiler();
    const ListTree tree(f, 4);
    f.context.commandLine = tree.list;
    PassGate gate;
    gate.setDelay(2);
    frmComp &w = f.load();
    QVERIFY(w.evaluating());
    QVERIFY(!w.toolButton(QStringLiteral("AutoComp"))->isEnabled());
    QVERIFY(f.waitForPass());
    QVERIFY(w.toolButton(QStringLiteral("AutoComp"))->isEnabled());
    QVERIFY(w.toolButton(QStringLiteral("AllComp"))->isEnabled());

    // A run builds the stale ones; the marks after it are those of the
    // pass that follows it, and so is the button.
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::Needed);
    QVERIFY(f.waitForRun());
    for (int row = 0; row < w.projectModel()->count(); ++row)
        QVERIFY2(w.projectModel()->entryAt(row).subItem(StatusMark).isEmpty(),
                 qPrintable(w.projectModel()->entryAt(row).key));
    QVERIFY(!w.toolButton(QStringLiteral("AutoComp"))->isEnabled());
    QVERIFY(w.toolButton(QStringLiteral("AllComp"))->isEnabled());
}

void TestBackgroundPass::resultsLandOnTheirEntriesWhileRowsChange()
{
    WindowFixture f;
    f.useStandInCompiler();
    ListTree tree(f, 20);
    // One more, added while the pass is held.
    ProjectTree src(f.path(QStringLiteral("src")));
    const QString added = QDir::toNativeSeparators(src.project(QStringLiteral("Added")));
    tree.stale.insert(added);
    frmComp &w = f.load();
    PassGate gate;
    gate.close();
    w.LoadCompileList(tree.list);
    QTRY_VERIFY(gate.held() > 0);

    // Sorted from the last, two rows removed, one project added.
    w.SortProjectsByColumn(1);
    w.SortProjectsByColumn(1);
    w.projectList()->setSelected(3, true);
    w.projectList()->setSelected(4, true);
    const QString removed = w.projectModel()->entryAt(3).key;
    w.RemoveSelectedProjects();
    QCOMPARE(w.projectModel()->count(), 18);
    f.dialogs.fileAnswers = {added};
    w.AddProjectsDialog();
    QCOMPARE(w.projectModel()->count(), 19);
    QVERIFY(w.evaluating());

    gate.open();
    QVERIFY(f.waitForPass());
    QCOMPARE(w.projectModel()->find(removed), -1);
    for (int row = 0; row < w.projectModel()->count(); ++row) {
        const ProjectEntry &e = w.projectModel()->entryAt(row);
        QVERIFY2(ListTree::reached(e) && tree.rightMark(e), qPrintable(e.key));
        QCOMPARE(e.subItem(Folder), QDir::toNativeSeparators(QFileInfo(e.key).absolutePath()));
    }
    QCOMPARE(w.projectModel()->entryAt(18).key, added);
}

void TestBackgroundPass::closeBoxAnswersWhileTheShareHangs()
{
    WindowFixture f;
    const ListTree tree(f, 4);
    frmComp &w = f.load();
    f.dialogs.messages.clear(); // the compiler path
    PassGate gate;
    gate.close();
    w.LoadCompileList(tree.list);
    QTRY_VERIFY(gate.held() > 0);

    // No question for a pass: the window goes while the call still hangs.
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(gate.held() > 0);
    f.window.reset();
    gate.open();
    QTRY_COMPARE(gate.held(), 0);
}

void TestBackgroundPass::anotherListGivesUpThePass()
{
    WindowFixture f;
    f.useStandInCompiler();
    const ListTree first(f, 8);
    frmComp &w = f.load();
    PassGate gate;
    gate.close();
    w.LoadCompileList(first.list);
    QTRY_VERIFY(gate.held() > 0);

    // Another list: its own entries are evaluated, none of the first's
    // late results land on them.
    ProjectTree other(f.path(QStringLiteral("other")));
    const QString fresh = QDir::toNativeSeparators(other.project(QStringLiteral("Fresh")));
    other.executable(QStringLiteral("Fresh"), ProjectTree::base() + 3600);
    w.LoadCompileList(other.write(QStringLiteral("other.bset"), {fresh + QStringLiteral("=Fresh")}));
    QVERIFY(w.evaluating());
    gate.open();
    QVERIFY(f.waitForPass());
    QCOMPARE(w.projectModel()->count(), 1);
    QCOMPARE(w.projectModel()->entryAt(0).icon, EntryIcon::Present);
    QCOMPARE(info(w), QString());

    // A new list while a pass runs: nothing left to evaluate, nothing held.
    gate.close();
    w.RefreshAllProjects();
    QTRY_VERIFY(gate.held() > 0);
    w.NewCompileList();
    QVERIFY(!w.evaluating());
    QCOMPARE(w.projectModel()->count(), 0);
    QCOMPARE(info(w), QString());
    gate.open();
    QTest::qWait(100);
    QCOMPARE(w.projectModel()->count(), 0);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestBackgroundPass::unreadableFoldersAreOneLineInInfo_data()
{
    QTest::addColumn<QList<int>>("unreadable");
    QTest::newRow("one folder") << QList<int> {2};
    QTest::newRow("three folders, one of them twice") << QList<int> {1, 3, 4, 5};
    QTest::newRow("none") << QList<int> {};
}

void TestBackgroundPass::unreadableFoldersAreOneLineInInfo()
{
    QFETCH(QList<int>, unreadable);
    WindowFixture f;
    const ListTree tree(f, 6);
    frmComp &w = f.load();
    f.dialogs.messages.clear(); // the compiler path
    const QString before = info(w);
    // A share that went away under some projects, as the engine tells it;
    // projects 4 and 5 share a folder.
    const auto folderOf
        = [](qsizetype index) { return QStringLiteral("\\\\server\\share\\Proj%1").arg(index == 5 ? 4 : index); };
    w.evaluationPass()->background().setEvaluator(
        [unreadable, folderOf](const std::vector<PassItem> &items, const EvaluationOptions &options,
                               const std::function<void(qsizetype, ProjectStatus &&)> &done,
                               const std::atomic<bool> *stop) {
            evaluateItems(
                items, options,
                [&](qsizetype index, ProjectStatus &&status) {
                    if (unreadable.contains(int(index)))
                        status.unreadableFolder = folderOf(index);
                    done(index, std::move(status));
                },
                stop);
        });
    w.LoadCompileList(tree.list);
    QVERIFY(f.waitForPass());
    QStringList folders;
    for (const int index : unreadable) {
        if (!folders.contains(folderOf(index)))
            folders.append(folderOf(index));
    }
    if (folders.isEmpty())
        QCOMPARE(info(w), before);
    else if (folders.size() == 1)
        QCOMPARE(info(w), pinned::kFolderUnreadable.arg(folders.first()));
    else // in the order met: one worker for a list this short
        QCOMPARE(info(w), pinned::kFolderUnreadableMore.arg(folders.first()).arg(folders.size() - 1));
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestBackgroundPass::undecodedFilesAreToldWhenTheLoadsPassEnds()
{
    WindowFixture f;
    ProjectTree tree(f.path(QStringLiteral("src")));
    // A form name that CP932 has no character for.
    const QString bad = QDir::toNativeSeparators(
        tree.writeBytes(QStringLiteral("Bad/Bad.vbp"), "Type=Exe\r\nForm=\xEB\x40.frm\r\nExeName32=\"Bad.exe\"\r\n"));
    const QString good = QDir::toNativeSeparators(tree.project(QStringLiteral("Good")));
    frmComp &w = f.load();
    PassGate gate;
    gate.close();
    f.dialogs.messages.clear();
    w.LoadCompileList(
        ProjectTree(f.path(QStringLiteral("lists")))
            .write(QStringLiteral("list.bset"), {good + QStringLiteral("=Good"), bad + QStringLiteral("=Bad")}));
    QTRY_VERIFY(gate.held() > 0);
    QVERIFY(f.dialogs.messages.isEmpty());
    gate.open();
    QVERIFY(f.waitForPass());
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages.first().prompt.startsWith(bad), qPrintable(f.dialogs.messages.first().prompt));
}

QTEST_MAIN(TestBackgroundPass)
#include "tst_backgroundpass.moc"

// Starting and stopping a run from the window: the confirmation, the needed
// mode, the stop question, exit during a run, commands held back meanwhile.
#include "WindowLog.h"

class TestRunControl : public QObject {
    Q_OBJECT

private slots:
    void cancelledConfirmationChangesNothing();
    void neededModeCompilesOnlyMarkedProjects();
    void stopDuringProjectFinishesItAndSkipsTheRest();
    void stopQuestionAnsweredNoLetsTheRunGoOn();
    void exitDuringRunAsksAfterCurrentProject_data();
    void exitDuringRunAsksAfterCurrentProject();
    void compileCommandDuringARunIsHeldBack();
};

void TestRunControl::cancelledConfirmationChangesNothing()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app = tree.project(QStringLiteral("App"));
    frmComp &w = f.load();
    f.loadProjects({app});
    w.panel(QStringLiteral("Info"))->setText(QStringLiteral("before"));
    f.dialogs.answers = {mb::Cancel};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QCOMPARE(w.runNumber(), 0);
    QCOMPARE(w.logModel()->count(), 1);
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), QStringLiteral("before"));
    QVERIFY(!w.compiling());
    // Left to the caller: the buttons stay off until the state is recomputed.
    QVERIFY(!w.toolButton(QStringLiteral("AllComp"))->isEnabled());
    w.UpdateCommandState();
    QVERIFY(w.toolButton(QStringLiteral("AllComp"))->isEnabled());
}

void TestRunControl::neededModeCompilesOnlyMarkedProjects()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const qint64 t = ProjectTree::base();
    const QString fresh = tree.project(QStringLiteral("Fresh"), t);
    tree.executable(QStringLiteral("Fresh"), t + 3600);
    const QString stale = tree.project(QStringLiteral("Stale"), t);
    frmComp &w = f.load();
    f.loadProjects({fresh, stale});
    QVERIFY(w.projectModel()->entryAt(0).subItem(StatusMark).isEmpty());
    QCOMPARE(w.projectModel()->entryAt(1).subItem(StatusMark), pinned::kMarked);

    QStringList infoTexts;
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        if (m.prompt == pinned::kConfirmNeeded)
            return mb::Ok;
        return std::nullopt;
    };
    connect(w.logModel(), &QAbstractItemModel::rowsInserted, this,
            [&] { infoTexts.append(w.panel(QStringLiteral("Info"))->text()); });
    w.CompileProjects(CompileMode::Needed);
    QVERIFY(f.waitForRun());

    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), QStringList {stale});
    QVERIFY(infoTexts.contains(stale + pinned::kCompiling));
    QVERIFY(w.projectModel()->entryAt(1).subItem(StatusMark).isEmpty());
}

void TestRunControl::stopDuringProjectFinishesItAndSkipsTheRest()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    QStringList projects;
    for (const char *name : {"P1", "P2", "P3"})
        projects.append(tree.project(QString::fromLatin1(name), ProjectTree::base(),
                                     {QStringLiteral("'fakevb: sleep 400"), QStringLiteral("'fakevb: lines 2")}));
    frmComp &w = f.load();
    f.loadProjects(projects);
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        if (m.prompt == pinned::kStopQuestion)
            return mb::Yes;
        return mb::Ok;
    };
    // The user presses the close box while the second project compiles.
    whenHeaderAppears(w.logModel(), projects[1] + QStringLiteral(":1"), [&] { w.close(); });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QVERIFY(f.dialogs.prompts().contains(pinned::kStopQuestion));
    QVERIFY(w.isVisible());
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), (QStringList {projects[0], projects[1]}));
    // The project in hand got all its rows.
    QVERIFY(rowsOf(*w.logModel(), LogRow::Kind::Message, 0).contains(projects[1] + QStringLiteral(":1:3")));
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), pinned::kRunStopped);
    QCOMPARE(f.dialogs.messages.last().flags, mb::SystemModal | mb::Exclamation);
    // Every entry was evaluated again: the two built ones lost their mark.
    QVERIFY(w.projectModel()->entryAt(1).subItem(StatusMark).isEmpty());
    QCOMPARE(w.projectModel()->entryAt(2).subItem(StatusMark), pinned::kMarked);
    QVERIFY(!w.compiling());
}

void TestRunControl::stopQuestionAnsweredNoLetsTheRunGoOn()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString a = tree.project(QStringLiteral("A"), ProjectTree::base(), {QStringLiteral("'fakevb: sleep 300")});
    const QString b = tree.project(QStringLiteral("B"));
    frmComp &w = f.load();
    f.loadProjects({a, b});
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        return m.prompt == pinned::kStopQuestion ? mb::No : mb::Ok;
    };
    whenHeaderAppears(w.logModel(), a + QStringLiteral(":1"), [&] { w.close(); });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QVERIFY(f.dialogs.prompts().contains(pinned::kStopQuestion));
    QVERIFY(w.isVisible());
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), (QStringList {a, b}));
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), pinned::kRunComplete);
}

void TestRunControl::exitDuringRunAsksAfterCurrentProject_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("No") << int(mb::No) << true;
    QTest::newRow("Cancel") << int(mb::Cancel) << false;
}

void TestRunControl::exitDuringRunAsksAfterCurrentProject()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString a = tree.project(QStringLiteral("A"), ProjectTree::base(), {QStringLiteral("'fakevb: sleep 300")});
    const QString b = tree.project(QStringLiteral("B"));
    frmComp &w = f.load();
    f.loadProjects({a, b});
    w.setListModified(true);
    bool compilingWhenAsked = true;
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        if (m.prompt == pinned::kSaveQuestion) {
            compilingWhenAsked = w.compiling();
            return answer;
        }
        if (m.prompt == pinned::kStopQuestion)
            return mb::Yes;
        return mb::Ok;
    };
    whenHeaderAppears(w.logModel(), a + QStringLiteral(":1"), [&] { w.menuItem_Click(MenuItem::FileExit); });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    // The project in hand is finished, the rest is left; then the question.
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), QStringList {a});
    QCOMPARE(f.dialogs.prompts().first(2), (QStringList {pinned::kConfirmAll, pinned::kStopQuestion}));
    QVERIFY(f.dialogs.prompts().contains(pinned::kSaveQuestion));
    QVERIFY(!compilingWhenAsked);
    QCOMPARE(w.isVisible(), !closes);
    if (!closes) {
        QVERIFY(w.listModified());
        QCOMPARE(w.projectModel()->count(), 2);
        // Staying on, the marks show what the run built.
        QCOMPARE(w.projectModel()->entryAt(0).subItem(StatusMark), QString());
        QCOMPARE(w.projectModel()->entryAt(1).subItem(StatusMark), pinned::kMarked);
        QVERIFY(!w.compiling());
    }
}

void TestRunControl::compileCommandDuringARunIsHeldBack()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString a = tree.project(QStringLiteral("A"), ProjectTree::base(), {QStringLiteral("'fakevb: sleep 300")});
    const QString b = tree.project(QStringLiteral("B"));
    frmComp &w = f.load();
    f.loadProjects({a, b});
    f.dialogs.onMessage = [](const ScriptedDialogService::Message &) -> std::optional<int> { return mb::Ok; };
    bool buttonsOff = false;
    whenHeaderAppears(w.logModel(), a + QStringLiteral(":1"), [&] {
        // The toolbar's buttons stay off however the state is recomputed.
        w.UpdateCommandState();
        buttonsOff = !w.toolButton(QStringLiteral("AllComp"))->isEnabled()
            && !w.toolButton(QStringLiteral("Open"))->isEnabled();
        w.menuItem_Click(MenuItem::CompileAll);
    });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QVERIFY(buttonsOff);
    // No second confirmation, no second run: the first one went on to its end.
    QCOMPARE(f.dialogs.prompts(), (QStringList {pinned::kConfirmAll, pinned::kRunComplete}));
    QCOMPARE(headerKeys(*w.logModel()), (QStringList {a + QStringLiteral(":1"), b + QStringLiteral(":1")}));
    QVERIFY(!w.lastHint().isEmpty());
    QCOMPARE(w.runNumber(), 1);
    QVERIFY(!w.compiling());
    QVERIFY(w.toolButton(QStringLiteral("AllComp"))->isEnabled());
}

QTEST_MAIN(TestRunControl)
#include "tst_runcontrol.moc"

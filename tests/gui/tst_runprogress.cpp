// Stopping a run from the window (Exit, the Compile menu, Esc) and what shows
// how far a run or a pass has got: the status bar's progress bar, the rows
// being compiled, the count panel's room.
#include "PassGate.h"
#include "WindowLog.h"

#include <QImage>
#include <QLayout>
#include <QProgressBar>
#include <QScreen>

namespace {

const QString kStopping = QStringLiteral("コンパイル中のプロジェクトが終わり次第中止します");

QStringList slowProjects(ProjectTree &tree, int count, int sleepMs)
{
    QStringList projects;
    for (int i = 0; i < count; ++i)
        projects.append(tree.project(QStringLiteral("P%1").arg(i), ProjectTree::base(),
                                     {QStringLiteral("'fakevb: sleep %1").arg(sleepMs)}));
    return projects;
}

QString info(const frmComp &w)
{
    return w.panel(QStringLiteral("Info"))->text();
}

QProgressBar *progress(const frmComp &w)
{
    return w.bottomStatusBar()->progressBar();
}

// The share of a row's pixels that show the list's plain background.
double plainShare(QTreeView *view, int row)
{
    const QModelIndex first = view->model()->index(row, 0);
    QRect rect = view->visualRect(first);
    rect.setLeft(0);
    rect.setRight(view->viewport()->width() - 1);
    const QImage image = view->viewport()->grab(rect).toImage();
    const QRgb base = view->palette().color(QPalette::Base).rgb();
    qsizetype plain = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            plain += image.pixel(x, y) == base ? 1 : 0;
    }
    return double(plain) / double(image.width() * image.height());
}

} // namespace

class TestRunProgress : public QObject {
    Q_OBJECT

private slots:
    void stopCommandAsksTheStopQuestion_data();
    void stopCommandAsksTheStopQuestion();
    void secondStopEndsAHangingCompiler();
    void stopItemOnlyWhileARunCanStop();
    void escStopsAPassBeforeTheRun();
    void exitDuringARunAsksAndEndsAfterIt_data();
    void exitDuringARunAsksAndEndsAfterIt();

    void progressBarFollowsTheRun();
    void progressBarFollowsAPass();
    void runningRowsAreMarkedAndScrolledTo_data();
    void runningRowsAreMarkedAndScrolledTo();

    void countPanelShowsItsWholeText_data();
    void countPanelShowsItsWholeText();

    void firstStartIsCentredOnTheScreen();
};

void TestRunProgress::stopCommandAsksTheStopQuestion_data()
{
    QTest::addColumn<bool>("byEsc");
    QTest::addColumn<int>("answer");
    QTest::newRow("menu, Yes") << false << int(mb::Yes);
    QTest::newRow("menu, No") << false << int(mb::No);
    QTest::newRow("Esc, Yes") << true << int(mb::Yes);
    QTest::newRow("Esc, No") << true << int(mb::No);
}

void TestRunProgress::stopCommandAsksTheStopQuestion()
{
    QFETCH(bool, byEsc);
    QFETCH(int, answer);
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QStringList projects = slowProjects(tree, 3, 400);
    frmComp &w = f.load();
    f.loadProjects(projects);
    QStringList questionFlags;
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        if (m.prompt == pinned::kStopQuestion) {
            questionFlags << QString::number(m.flags);
            return answer;
        }
        return mb::Ok;
    };
    QString infoAfter;
    bool compilingAfter = false;
    whenHeaderAppears(w.logModel(), projects[1] + QStringLiteral(":1"), [&] {
        if (byEsc)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.menuItem(MenuItem::CompileStop)->trigger();
        infoAfter = info(w);
        compilingAfter = w.compiling();
    });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QCOMPARE(questionFlags, QStringList {QString::number(mb::YesNo | mb::Information)});
    QVERIFY(w.isVisible());
    if (answer == mb::Yes) {
        // Said at once; the project in hand is finished, the rest is not started.
        QCOMPARE(infoAfter, kStopping);
        QVERIFY(!compilingAfter);
        QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), (QStringList {projects[0], projects[1]}));
        QCOMPARE(info(w), pinned::kRunStopped);
    } else {
        QCOMPARE(infoAfter, projects[1] + pinned::kCompiling);
        QVERIFY(compilingAfter);
        QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), projects);
        QCOMPARE(info(w), pinned::kRunComplete);
    }
}

void TestRunProgress::secondStopEndsAHangingCompiler()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString hangs
        = tree.project(QStringLiteral("Hangs"), ProjectTree::base(), {QStringLiteral("'fakevb: sleep 60000")});
    const QString next = tree.project(QStringLiteral("Next"));
    frmComp &w = f.load();
    f.loadProjects({hangs, next});
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        return m.prompt == pinned::kStopQuestion || m.prompt == pinned::kEndCompilerNow ? mb::Yes : mb::Ok;
    };
    bool enabledWhileStopping = false;
    whenHeaderAppears(w.logModel(), hangs + QStringLiteral(":1"), [&] {
        w.menuItem(MenuItem::CompileStop)->trigger();
        // A stopped run that still waits for its compiler can be asked again.
        enabledWhileStopping = w.menuItem(MenuItem::CompileStop)->isEnabled();
        w.menuItem(MenuItem::CompileStop)->trigger();
    });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun(30000));

    QVERIFY(enabledWhileStopping);
    QCOMPARE(f.dialogs.prompts().count(pinned::kStopQuestion), 2);
    QCOMPARE(f.dialogs.prompts().count(pinned::kEndCompilerNow), 1);
    QCOMPARE(headerKeys(*w.logModel()), QStringList {hangs + QStringLiteral(":1")});
    QCOMPARE(info(w), pinned::kRunStopped);
    QVERIFY(w.isVisible());
}

void TestRunProgress::stopItemOnlyWhileARunCanStop()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QStringList projects = slowProjects(tree, 2, 300);
    frmComp &w = f.load();
    QAction *stop = w.menuItem(MenuItem::CompileStop);
    QVERIFY(!stop->isEnabled());
    f.loadProjects(projects);
    QVERIFY(!stop->isEnabled());

    bool duringRun = false;
    bool atFinalMessage = true;
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        if (m.prompt == pinned::kRunComplete)
            atFinalMessage = stop->isEnabled();
        return mb::Ok;
    };
    whenHeaderAppears(w.logModel(), projects[0] + QStringLiteral(":1"), [&] { duringRun = stop->isEnabled(); });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QVERIFY(duringRun);
    QVERIFY(!atFinalMessage);
    QVERIFY(!stop->isEnabled());
    // Called all the same (a script): nothing to stop, nothing asked.
    const qsizetype asked = f.dialogs.messages.size();
    stop->trigger();
    QTest::keyClick(&w, Qt::Key_Escape);
    QCOMPARE(f.dialogs.messages.size(), asked);
}

void TestRunProgress::escStopsAPassBeforeTheRun()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QStringList projects = slowProjects(tree, 2, 1500);
    frmComp &w = f.load();
    f.loadProjects(projects);
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        return m.prompt == pinned::kStopQuestion ? mb::No : mb::Ok;
    };
    PassGate gate;
    bool passDuringRun = false;
    bool passStopped = false;
    qsizetype questionsAfterFirstEsc = -1;
    whenHeaderAppears(w.logModel(), projects[0] + QStringLiteral(":1"), [&] {
        // F5 during the run, on a slow share: a pass and a run at once.
        gate.setDelay(100);
        w.RefreshAllProjects();
        passDuringRun = w.evaluating() && w.compiling();
        QTest::keyClick(&w, Qt::Key_Escape);
        passStopped = !w.evaluating() && w.compiling();
        questionsAfterFirstEsc = f.dialogs.prompts().count(pinned::kStopQuestion);
        gate.setDelay(0);
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QVERIFY(passDuringRun);
    QVERIFY(passStopped);
    QCOMPARE(questionsAfterFirstEsc, 0);
    QCOMPARE(f.dialogs.prompts().count(pinned::kStopQuestion), 1);
    // Answered No: the run went on to its end.
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), projects);
}

void TestRunProgress::exitDuringARunAsksAndEndsAfterIt_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes: the program ends after the project in hand") << int(mb::Yes);
    QTest::newRow("No: the run goes on, the window stays") << int(mb::No);
}

void TestRunProgress::exitDuringARunAsksAndEndsAfterIt()
{
    QFETCH(int, answer);
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QStringList projects = slowProjects(tree, 2, 600);
    frmComp &w = f.load();
    f.loadProjects(projects);
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        return m.prompt == pinned::kStopQuestion ? answer : mb::Ok;
    };
    bool visibleAfterAnswer = false;
    bool runAfterAnswer = false;
    whenHeaderAppears(w.logModel(), projects[0] + QStringLiteral(":1"), [&] {
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
        visibleAfterAnswer = w.isVisible();
        runAfterAnswer = w.compileSession() != nullptr;
    });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QCOMPARE(f.dialogs.prompts().count(pinned::kStopQuestion), 1);
    // The window waits for the project in hand in either case.
    QVERIFY(visibleAfterAnswer);
    QVERIFY(runAfterAnswer);
    if (answer == mb::Yes) {
        QVERIFY(!w.isVisible());
        QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), QStringList {projects[0]});
        // The exit takes the place of the final message; the settings were written.
        QVERIFY(!f.dialogs.prompts().contains(pinned::kRunStopped));
        QVERIFY(QFileInfo(f.context.settingsFile).isFile());
    } else {
        QVERIFY(w.isVisible());
        QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), projects);
        QCOMPARE(f.dialogs.prompts().last(), pinned::kRunComplete);
    }
}

void TestRunProgress::progressBarFollowsTheRun()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QStringList projects = slowProjects(tree, 3, 300);
    frmComp &w = f.load();
    f.loadProjects(projects);
    QProgressBar *bar = progress(w);
    QVERIFY(bar->isHidden());

    QList<QList<int>> seen; // visible, value, maximum at each project's start
    QStringList texts;
    bool shownAtFinalMessage = true;
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        if (m.prompt == pinned::kRunComplete)
            shownAtFinalMessage = bar->isVisible();
        return mb::Ok;
    };
    for (const QString &project : projects) {
        whenHeaderAppears(w.logModel(), project + QStringLiteral(":1"), [&] {
            seen.append({int(bar->isVisible()), bar->value(), bar->maximum()});
            texts.append(bar->text());
        });
    }
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QCOMPARE(seen, (QList<QList<int>> {{1, 0, 3}, {1, 1, 3}, {1, 2, 3}}));
    // Done of total, then the time since the run began.
    static const QRegularExpression shape(QStringLiteral("^2 / 3  0:0\\d$"));
    QVERIFY2(shape.match(texts.last()).hasMatch(), qPrintable(texts.last()));
    QVERIFY(!shownAtFinalMessage);
    QVERIFY(bar->isHidden());
    // The Info panel keeps its texts.
    QCOMPARE(info(w), pinned::kRunComplete);
}

void TestRunProgress::progressBarFollowsAPass()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    QStringList projects;
    for (int i = 0; i < 4; ++i)
        projects.append(tree.project(QStringLiteral("Q%1").arg(i)));
    frmComp &w = f.load();
    f.loadProjects(projects);
    QProgressBar *bar = progress(w);
    QVERIFY(bar->isHidden());

    PassGate gate;
    gate.close();
    w.RefreshAllProjects();
    QTRY_VERIFY(gate.held() > 0);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->maximum(), 4);
    QVERIFY(bar->value() < 4);
    QVERIFY2(bar->text().startsWith(QStringLiteral("%1 / 4").arg(bar->value())), qPrintable(bar->text()));
    gate.open();
    QVERIFY(f.waitForPass());
    QVERIFY(bar->isHidden());
}

void TestRunProgress::runningRowsAreMarkedAndScrolledTo_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("one job") << 1;
    QTest::newRow("two jobs: both rows") << 2;
}

void TestRunProgress::runningRowsAreMarkedAndScrolledTo()
{
    QFETCH(int, jobs);
    WindowFixture f;
    f.useStandInCompiler();
    f.storeSetting(QStringLiteral("Jobs"), jobs);
    f.storeSetting(QStringLiteral("View"), int(ViewMode::Details));
    ProjectTree tree(f.path(QStringLiteral("src")));
    QStringList projects;
    for (int i = 0; i < 40; ++i)
        projects.append(tree.project(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), ProjectTree::base(),
                                     {QStringLiteral("'fakevb: sleep 1500")}));
    frmComp &w = f.load();
    f.loadProjects(projects);
    QTreeView *view = w.projectList()->detailsView();
    QCOMPARE(w.viewMode(), ViewMode::Details);
    // The last rows are out of sight before the run.
    const QList<int> chosen = {37, 38};
    QVERIFY(!view->viewport()->rect().intersects(view->visualRect(view->model()->index(chosen[0], 0))));
    for (int row : chosen)
        w.projectList()->setSelected(row, true);
    f.dialogs.onMessage = [](const ScriptedDialogService::Message &) -> std::optional<int> { return mb::Ok; };

    w.CompileProjects(CompileMode::Selected);
    // The run has its projects: unselected, the rows show only the mark.
    for (int row : chosen)
        w.projectList()->setSelected(row, false);
    const QList<int> expected = jobs == 1 ? QList<int> {chosen[0]} : chosen;
    QTRY_COMPARE(w.runningRows(), expected);
    for (int row : expected)
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->model()->index(row, 0))));
    // The running rows are drawn marked, the others plain.
    for (int row : expected)
        QVERIFY2(plainShare(view, row) < 0.5, qPrintable(QString::number(plainShare(view, row))));
    QVERIFY(plainShare(view, chosen[0] - 1) > 0.5);
    QVERIFY(!w.projectList()->isSelected(chosen[0] - 1));

    QVERIFY(f.waitForRun());
    QCOMPARE(w.runningRows(), QList<int> {});
    QVERIFY(plainShare(view, chosen[0]) > 0.5);
}

void TestRunProgress::countPanelShowsItsWholeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short: the design width") << QStringLiteral("1件のファイル");
    QTest::newRow("the largest list") << QStringLiteral("32767件のファイル");
    QTest::newRow("with the marked ones") << QStringLiteral("32767件のファイル（要 32767件）");
}

void TestRunProgress::countPanelShowsItsWholeText()
{
    QFETCH(QString, text);
    WindowFixture f;
    frmComp &w = f.load();
    StatusPanel *count = w.panel(QStringLiteral("Count"));
    count->setText(text);
    w.bottomStatusBar()->layout()->activate();

    QVERIFY(count->width() >= w.px(1440));
    const int room = count->contentsRect().width() - 2 * count->margin();
    QVERIFY2(room >= count->fontMetrics().horizontalAdvance(text),
             qPrintable(QStringLiteral("%1 < %2").arg(room).arg(count->fontMetrics().horizontalAdvance(text))));
    // The panels beside it keep their places in the bar.
    const StatusPanel *info = w.panel(QStringLiteral("Info"));
    QVERIFY(info->geometry().left() >= count->geometry().right());
    QVERIFY(info->width() > 0);
}

void TestRunProgress::firstStartIsCentredOnTheScreen()
{
    // Nothing stored: the window, and the compiler message centred on it,
    // stand in the middle of the screen.
    WindowFixture f;
    frmComp &w = f.load();
    QVERIFY(f.dialogs.prompts().contains(pinned::kNoCompiler));
    const QPoint offset = w.frameGeometry().center() - w.screen()->availableGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 40, qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));

    // A stored place is kept.
    const QPoint stored = w.pos() + QPoint(13, 17);
    w.move(stored);
    f.exitWindow();
    frmComp &again = f.load();
    QCOMPARE(again.pos(), stored);
}

QTEST_MAIN(TestRunProgress)
#include "tst_runprogress.moc"

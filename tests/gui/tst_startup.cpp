// The window's start-up and its settings: the compiler asked for, values kept
// across a restart, a second start, notices, the splitter, a long list.
#include "WindowLog.h"

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void firstStartUsesDefaultsAndAsksForCompiler();
    void unusableStoredCompilerAsksAgain_data();
    void unusableStoredCompilerAsksAgain();
    void compilerChosenAtStartIsShownAndStored();
    void settingsSurviveARestart();
    void badStoredValuesFallBackToDefaults_data();
    void badStoredValuesFallBackToDefaults();
    void secondStartHandsOverAndEnds();
    void doubtfulStartOpensItsWindow();
    void startupNoticesInInfoPanel_data();
    void startupNoticesInInfoPanel();
    void draggingTheBarMovesBothLists();
    void longListLoadsInOrderWithItsMarks();
    void jobsChoiceIsOfferedAndStored();
};

void TestStartup::firstStartUsesDefaultsAndAsksForCompiler()
{
    WindowFixture f;
    const QString cwd = QDir::toNativeSeparators(QDir::currentPath());
    frmComp &w = f.load();

    QCOMPARE(w.viewMode(), ViewMode::LargeIcons);
    QVERIFY(!w.bandContainer()->isHidden());
    QVERIFY(!w.bottomStatusBar()->isHidden());
    QCOMPARE(w.prjPath(), cwd);
    QCOMPARE(w.listPath(), cwd);
    const int expectedVPos = int(std::lround(w.twips(w.centralWidget()->width()))) / 2;
    QCOMPARE(int(w.splitter()->barTop()), expectedVPos);

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt, pinned::kNoCompiler);
    QCOMPARE(f.dialogs.messages[0].flags, mb::Exclamation);
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("vbfleet"));
    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    const FileDialogState &chooser = f.dialogs.fileDialogs[0].state;
    QCOMPARE(chooser.flags, fd::HideReadOnly | fd::PathMustExist | fd::FileMustExist);
    QCOMPARE(chooser.filter, QStringLiteral("VisualBasic | vb?.exe"));
    QCOMPARE(chooser.title, QStringLiteral("Visual Basicの指定"));
    QCOMPARE(chooser.initialDir, cwd);

    // Cancelled: the program runs on without a compiler.
    QVERIFY(w.compilerPath().isEmpty());
    QVERIFY(!w.toolButton(QStringLiteral("AllComp"))->isEnabled());
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(), pinned::fileCount(0));
    QCOMPARE(w.logModel()->count(), 1);
    QCOMPARE(w.logModel()->rowAt(0).kind, LogRow::Kind::Blank);
    QVERIFY(!w.listModified());
}

void TestStartup::unusableStoredCompilerAsksAgain_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("folder") << QStringLiteral("program");
    QTest::newRow("gone") << QStringLiteral("program/VB6.EXE");
}

void TestStartup::unusableStoredCompilerAsksAgain()
{
    QFETCH(QString, stored);
    WindowFixture f;
    f.storeSetting(QStringLiteral("VBPath"), f.path(stored));
    f.load();
    QCOMPARE(f.dialogs.prompts(), QStringList {pinned::kNoCompiler});
    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    QVERIFY(f.window->compilerPath().isEmpty());
}

void TestStartup::compilerChosenAtStartIsShownAndStored()
{
    WindowFixture f;
    f.dialogs.fileAnswers = {QStringLiteral(FAKEVB_PATH)};
    frmComp &w = f.load();
    QCOMPARE(w.compilerPath(), QStringLiteral(FAKEVB_PATH));
    QVERIFY(w.compilerUsable());

    // From the File menu the chooser starts in the compiler's folder.
    w.menuItem_Click(MenuItem::FileCompilerPath);
    QCOMPARE(f.dialogs.fileDialogs.last().state.initialDir, QFileInfo(QStringLiteral(FAKEVB_PATH)).absolutePath());
    f.exitWindow();

    f.dialogs.messages.clear();
    f.load();
    QVERIFY(f.dialogs.messages.isEmpty());
    QCOMPARE(f.window->compilerPath(), QStringLiteral(FAKEVB_PATH));
}

void TestStartup::settingsSurviveARestart()
{
    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    w.menuItem_Click(MenuItem::ViewDetails);
    w.menuItem_Click(MenuItem::ViewToolBar); // hides the toolbar
    w.menuItem_Click(MenuItem::ViewStatusBar); // hides the status bar
    w.splitter()->setBarTop(3000);
    f.exitWindow();

    frmComp &again = f.load();
    QCOMPARE(again.viewMode(), ViewMode::Details);
    QVERIFY(again.bandContainer()->isHidden());
    QVERIFY(again.bottomStatusBar()->isHidden());
    QCOMPARE(again.splitter()->barTop(), 3000.0);
    QCOMPARE(again.compilerPath(), QStringLiteral(FAKEVB_PATH));
}

void TestStartup::badStoredValuesFallBackToDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("view too large") << "View" << QVariant(7);
    QTest::newRow("view negative") << "View" << QVariant(-1);
    QTest::newRow("view not a number") << "View" << QVariant(QStringLiteral("abc"));
    QTest::newRow("splitter below the window") << "VPos" << QVariant(999999.0);
    QTest::newRow("splitter above the window") << "VPos" << QVariant(-10.0);
    QTest::newRow("splitter not a number") << "VPos" << QVariant(QStringLiteral("x"));
    QTest::newRow("toolbar not a boolean") << "ToolBar" << QVariant(QStringLiteral("maybe"));
}

void TestStartup::badStoredValuesFallBackToDefaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    WindowFixture f;
    f.useStandInCompiler();
    f.storeSetting(key, value);
    frmComp &w = f.load();
    QCOMPARE(w.viewMode(), ViewMode::LargeIcons);
    QCOMPARE(int(w.splitter()->barTop()), int(std::lround(w.twips(w.centralWidget()->width()))) / 2);
    QVERIFY(!w.bandContainer()->isHidden());
}

void TestStartup::secondStartHandsOverAndEnds()
{
    // Two real processes with their own settings and socket folder.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("config/vbfleet"));
    QFile conf(dir.filePath(QStringLiteral("config/vbfleet/vbfleet.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[vbfleet]\nVBPath=" FAKEVB_PATH "\n");
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("VBFLEET_SETTINGS"), conf.fileName());
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VBFLEET_PATH), {});
    QVERIFY(first.waitForStarted());
#ifdef Q_OS_WIN
    // A named pipe leaves no file to watch for: the first start gets the
    // time to take its lock; a second start then waits for it to listen.
    QTest::qWait(5000);
    QCOMPARE(first.state(), QProcess::Running);
#else
    // The first instance is ready once its socket appears in the runtime folder.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.filePath(QStringLiteral("vbfleet.socket"))).exists(), 10000);
#endif

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VBFLEET_PATH), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

void TestStartup::doubtfulStartOpensItsWindow()
{
    // A runtime folder that others may enter cannot be trusted with the
    // socket: the start opens its window rather than ending without a word.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    QFile conf(dir.filePath(QStringLiteral("vbfleet.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[vbfleet]\nVBPath=" FAKEVB_PATH "\n");
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VBFLEET_SETTINGS"), conf.fileName());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess start;
    start.setProcessEnvironment(env);
    start.start(QStringLiteral(VBFLEET_PATH), {});
    QVERIFY(start.waitForStarted());
    QVERIFY2(!start.waitForFinished(3000), "the start ended instead of opening its window");
    QVERIFY(QDir(runtime).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    start.kill();
    start.waitForFinished();
}

void TestStartup::startupNoticesInInfoPanel_data()
{
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("programFolderGone");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing to say") << QString() << false << QStringList {};
    QTest::newRow("single-instance doubt")
        << pinned::kInstanceCheckDoubted << false << QStringList {pinned::kInstanceCheckDoubted};
    QTest::newRow("log in the user's folder") << QString() << true << QStringList {pinned::kLogInFallback, "fallback"};
    QTest::newRow("both") << pinned::kInstanceCheckDoubted << true
                          << QStringList {pinned::kInstanceCheckDoubted, pinned::kLogInFallback, "fallback"};
}

void TestStartup::startupNoticesInInfoPanel()
{
    QFETCH(QString, notice);
    QFETCH(bool, programFolderGone);
    QFETCH(QStringList, expected);

    WindowFixture f;
    f.useStandInCompiler();
    f.context.startupNotice = notice;
    f.context.logFallbackFolder = f.path(QStringLiteral("fallback"));
    if (programFolderGone)
        f.context.programFolder = f.path(QStringLiteral("gone"));
    frmComp &w = f.load();
    const QString info = w.panel(QStringLiteral("Info"))->text();
    if (expected.isEmpty())
        QVERIFY2(info.isEmpty(), qPrintable(info));
    for (const QString &part : expected)
        QVERIFY2(info.contains(part), qPrintable(info));
    if (programFolderGone)
        QVERIFY(info.contains(QDir::toNativeSeparators(w.logPath())));
}

void TestStartup::draggingTheBarMovesBothLists()
{
    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *bar = w.splitterBar();
    const int before = bar->y();
    QCOMPARE(bar->height(), std::max(1, w.px(45)));

    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 1));
    QTest::mouseMove(bar, QPoint(10, 41));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, 41));

    QCOMPARE(bar->y(), before + 40);
    QCOMPARE(w.projectList()->geometry().bottom() + 1, bar->y());
    QCOMPARE(w.logList()->y(), bar->y() + bar->height());
    // The new place is what the next start restores.
    const double top = w.splitter()->barTop();
    f.exitWindow();
    QCOMPARE(f.load().splitter()->barTop(), double(float(top)));
}

void TestStartup::longListLoadsInOrderWithItsMarks()
{
    // Long enough to be evaluated on several threads.
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    QStringList lines;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString key = tree.project(name);
        if (i % 2 == 0)
            tree.executable(name, ProjectTree::base() + 3600);
        lines.append(key + QStringLiteral("=text ") + name);
    }
    lines.append(lines[7].section(u'=', 0, 0) + QStringLiteral("=second text"));
    const QString list = tree.write(QStringLiteral("long.bset"), lines);
    const QString current = QDir::currentPath();
    frmComp &w = f.load();
    w.LoadCompileList(list);
    QVERIFY(WindowFixture::waitForPassOf(w));

    ProjectListModel *model = w.projectModel();
    QCOMPARE(model->count(), 300);
    for (int row = 0; row < 300; ++row) {
        QCOMPARE(model->entryAt(row).key + u'=' + model->entryAt(row).text, lines[row]);
        QCOMPARE(model->entryAt(row).subItem(StatusMark).isEmpty(), row % 2 == 0);
    }
    // The pass reads every project from its own path: the current folder stays.
    QCOMPARE(QDir::currentPath(), current);
    QVERIFY(w.panel(QStringLiteral("Info"))->text().isEmpty());
}

void TestStartup::jobsChoiceIsOfferedAndStored()
{
    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    QCOMPARE(w.jobs(), 1);
    QMenu *jobs = w.menu(QStringLiteral("mnuJobs"));
    QVERIFY(jobs);
    QCOMPARE(jobs->title(), QStringLiteral("同時コンパイル数(&J)"));
    QStringList choices;
    for (QAction *choice : jobs->actions()) {
        choices << choice->text();
        QCOMPARE(choice->isChecked(), choice->text() == u"1");
    }
    QVERIFY(choices.contains(QStringLiteral("2")));
    QVERIFY(choices.contains(QStringLiteral("4")));
    QVERIFY(choices.contains(QString::number(QThread::idealThreadCount())));

    w.findChild<QAction *>(QStringLiteral("mnuJobs_2"))->trigger();
    QCOMPARE(w.jobs(), 2);
    QVERIFY(w.findChild<QAction *>(QStringLiteral("mnuJobs_2"))->isChecked());
    f.exitWindow();
    f.load();
    QCOMPARE(f.window->jobs(), 2);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

// The main window's start-up, its settings, and the compile run.
#include "PinnedTexts.h"
#include "ProjectTree.h"
#include "WindowFixture.h"

#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "app/LogModel.h"
#include "list/ProjectListModel.h"
#include "text/TextCodec.h"
#include "app/SplitterLayout.h"

#include <QApplication>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace vbfleet;

namespace {

QStringList headerKeys(const LogModel &log)
{
    QStringList keys;
    for (int i = 0; i < log.count(); ++i) {
        if (log.rowAt(i).kind == LogRow::Kind::Header)
            keys.append(log.rowAt(i).key);
    }
    return keys;
}

QStringList rowsOf(const LogModel &log, LogRow::Kind kind, int column = 2)
{
    QStringList texts;
    for (int i = 0; i < log.count(); ++i) {
        const LogRow &row = log.rowAt(i);
        if (row.kind == kind)
            texts.append(column == 0 ? row.key : column == 1 ? row.name : row.comment);
    }
    return texts;
}

// Calls fn once, from the event loop, when the log gets a header for key.
void whenHeaderAppears(LogModel *log, const QString &key, std::function<void()> fn)
{
    auto *connection = new QMetaObject::Connection;
    *connection = QObject::connect(log, &QAbstractItemModel::rowsInserted, log,
                                   [log, key, fn, connection](const QModelIndex &, int first, int) {
                                       if (log->rowAt(first).key != key)
                                           return;
                                       QObject::disconnect(*connection);
                                       delete connection;
                                       QTimer::singleShot(50, log, fn);
                                   });
}
} // namespace

class TestWindow : public QObject {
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

    void twoRunsOfOneProjectGetTheirOwnKeys();
    void messagesAreTrimmedNumberedAndLogged();
    void compilerThatCannotStartIsReportedPerProject();
    void compilerWithoutOutputFileEndsQuietly();
    void windowsCompilerWithoutWineSaysWhy();
    void cancelledConfirmationChangesNothing();
    void neededModeCompilesOnlyMarkedProjects();
    void stopDuringProjectFinishesItAndSkipsTheRest();
    void stopQuestionAnsweredNoLetsTheRunGoOn();
    void exitDuringRunAsksAfterCurrentProject_data();
    void exitDuringRunAsksAfterCurrentProject();
    void compileCommandDuringARunIsHeldBack();
    void resultsShowInTheLog_data();
    void resultsShowInTheLog();
    void parallelJobsKeepEachProjectsRowsTogether();
    void jobsChoiceIsOfferedAndStored();
};

void TestWindow::firstStartUsesDefaultsAndAsksForCompiler()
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

void TestWindow::unusableStoredCompilerAsksAgain_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("folder") << QStringLiteral("program");
    QTest::newRow("gone") << QStringLiteral("program/VB6.EXE");
}

void TestWindow::unusableStoredCompilerAsksAgain()
{
    QFETCH(QString, stored);
    WindowFixture f;
    f.storeSetting(QStringLiteral("VBPath"), f.path(stored));
    f.load();
    QCOMPARE(f.dialogs.prompts(), QStringList {pinned::kNoCompiler});
    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    QVERIFY(f.window->compilerPath().isEmpty());
}

void TestWindow::compilerChosenAtStartIsShownAndStored()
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

void TestWindow::settingsSurviveARestart()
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

void TestWindow::badStoredValuesFallBackToDefaults_data()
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

void TestWindow::badStoredValuesFallBackToDefaults()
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

void TestWindow::secondStartHandsOverAndEnds()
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

void TestWindow::doubtfulStartOpensItsWindow()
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

void TestWindow::startupNoticesInInfoPanel_data()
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

void TestWindow::startupNoticesInInfoPanel()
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

void TestWindow::draggingTheBarMovesBothLists()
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

void TestWindow::longListLoadsInOrderWithItsMarks()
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

void TestWindow::twoRunsOfOneProjectGetTheirOwnKeys()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app = tree.project(QStringLiteral("App"), ProjectTree::base(), {QStringLiteral("'fakevb: lines 2")});
    frmComp &w = f.load();
    f.loadProjects({app});
    f.dialogs.answers = {mb::Ok, mb::Ok, mb::Ok, mb::Ok};

    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QCOMPARE(w.runNumber(), 2);
    QCOMPARE(headerKeys(*w.logModel()), (QStringList {app + QStringLiteral(":1"), app + QStringLiteral(":2")}));
    const QStringList keys = rowsOf(*w.logModel(), LogRow::Kind::Message, 0);
    QVERIFY(keys.contains(app + QStringLiteral(":1:1")));
    QVERIFY(keys.contains(app + QStringLiteral(":1:2")));
    QVERIFY(keys.contains(app + QStringLiteral(":2:1")));
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header),
             (QStringList {pinned::kBuilt, pinned::kBuilt}));
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), pinned::kRunComplete);
    // The final message: an OK box over everything, with the information icon.
    QCOMPARE(f.dialogs.messages.last().flags, mb::SystemModal | mb::Information);
    // Built now, so the re-evaluation after the run took the mark away.
    QVERIFY(w.projectModel()->entryAt(0).subItem(StatusMark).isEmpty());
}

void TestWindow::messagesAreTrimmedNumberedAndLogged()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app
        = tree.project(QStringLiteral("App"), ProjectTree::base(),
                       {QStringLiteral("'fakevb: lines 3"), QStringLiteral("'fakevb: say   padded, text  ")});
    frmComp &w = f.load();
    f.loadProjects({app});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    const QStringList messages = rowsOf(*w.logModel(), LogRow::Kind::Message);
    QCOMPARE(messages.mid(0, 4),
             (QStringList {QStringLiteral("Message 1 of 3"), QStringLiteral("Message 2 of 3"),
                           QStringLiteral("\tMessage 3 of 3"), QStringLiteral("padded, text")}));
    QStringList expectedKeys;
    for (int n = 1; n <= messages.size(); ++n)
        expectedKeys.append(app + QStringLiteral(":1:") + QString::number(n));
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Message, 0), expectedKeys);

    // One log line per message row: the project path, a comma, the message.
    QStringList logLines = f.logFileText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList expectedLines;
    for (const QString &m : messages)
        expectedLines.append(app + u',' + m);
    QCOMPARE(logLines, expectedLines);

    // The last message row is the selected one.
    const QModelIndex current = w.logList()->selectionModel()->currentIndex();
    QCOMPARE(current.row(), w.logModel()->count() - 1);
}

void TestWindow::compilerThatCannotStartIsReportedPerProject()
{
    WindowFixture f;
    f.storeSetting(QStringLiteral("VBPath"), f.path(QStringLiteral("program/VB6.EXE")));
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString a = tree.project(QStringLiteral("A"));
    const QString b = tree.project(QStringLiteral("B"));
    frmComp &w = f.load();
    f.loadProjects({a, b});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    // Reached through the entry's context menu, which stays enabled.
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), (QStringList {a, b}));
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header),
             (QStringList {pinned::kNotStarted, pinned::kNotStarted}));
    QVERIFY(w.logModel()->rowAt(1).failed);
    QVERIFY(rowsOf(*w.logModel(), LogRow::Kind::Message).isEmpty());
    QVERIFY(f.logFileText().isEmpty());
    // Not one was built: the end says so, with the exclamation icon.
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), pinned::runCompleteWithFailures(2));
    QCOMPARE(f.dialogs.messages.last().flags, mb::SystemModal | mb::Exclamation);
    QVERIFY(QDir(f.path(QStringLiteral("tmp"))).isEmpty());
}

void TestWindow::compilerWithoutOutputFileEndsQuietly()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app = tree.project(QStringLiteral("App"), ProjectTree::base(), {QStringLiteral("'fakevb: nooutput")});
    frmComp &w = f.load();
    f.loadProjects({app});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header), QStringList {pinned::kBuilt});
    QVERIFY(rowsOf(*w.logModel(), LogRow::Kind::Message).isEmpty());
    QCOMPARE(w.logList()->selectionModel()->currentIndex().row(), 1); // the header
}

void TestWindow::windowsCompilerWithoutWineSaysWhy()
{
#ifdef Q_OS_WIN
    QSKIP("Windows programs start without Wine here");
#endif
    WindowFixture f;
    // Wine is never reached, so any file that passes for a Windows program will do.
    QByteArray image(0x80, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3c] = char(0x80);
    image += QByteArray("PE\0\0", 4) + QByteArray(64, '\0');
    const QString compiler
        = ProjectTree(f.path(QStringLiteral("prefix"))).writeBytes(QStringLiteral("drive_c/VB98/VB6.EXE"), image);
    f.storeSetting(QStringLiteral("VBPath"), compiler);
    f.storeSetting(QStringLiteral("Wine"), f.path(QStringLiteral("no-such-wine")));
    const QString app = ProjectTree(f.path(QStringLiteral("src"))).project(QStringLiteral("App"));
    // Asked at start-up, the user insists on the compiler.
    f.dialogs.fileAnswers = {compiler};
    frmComp &w = f.load();
    QCOMPARE(f.dialogs.prompts(), QStringList {pinned::kNoCompiler + u'\n' + pinned::kNoWine});
    QCOMPARE(w.compilerPath(), compiler);

    f.loadProjects({app});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header), QStringList {pinned::kNotStarted});
    QVERIFY(rowsOf(*w.logModel(), LogRow::Kind::Message).isEmpty());
    QVERIFY(f.logFileText().isEmpty());
    QVERIFY2(w.panel(QStringLiteral("Info"))->text().endsWith(pinned::kNoWine),
             qPrintable(w.panel(QStringLiteral("Info"))->text()));
    QCOMPARE(f.dialogs.prompts().last(), w.panel(QStringLiteral("Info"))->text());
}

void TestWindow::cancelledConfirmationChangesNothing()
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

void TestWindow::neededModeCompilesOnlyMarkedProjects()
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

void TestWindow::stopDuringProjectFinishesItAndSkipsTheRest()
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

void TestWindow::stopQuestionAnsweredNoLetsTheRunGoOn()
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

void TestWindow::exitDuringRunAsksAfterCurrentProject_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("No") << int(mb::No) << true;
    QTest::newRow("Cancel") << int(mb::Cancel) << false;
}

void TestWindow::exitDuringRunAsksAfterCurrentProject()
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
        return mb::Ok;
    };
    whenHeaderAppears(w.logModel(), a + QStringLiteral(":1"), [&] { w.menuItem_Click(MenuItem::FileExit); });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    // The project in hand is finished, the rest is left; then the question.
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header, 1), QStringList {a});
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

void TestWindow::compileCommandDuringARunIsHeldBack()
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

void TestWindow::resultsShowInTheLog_data()
{
    QTest::addColumn<QStringList>("directives");
    QTest::addColumn<int>("timeout"); // the stored "CompileTimeout"
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("lastMessage");

    QTest::newRow("built") << QStringList {"'fakevb: lines 1"} << 0 << pinned::kBuilt
                           << "succeeded.";
    QTest::newRow("compile error") << QStringList {"'fakevb: fail"} << 0 << pinned::kFailed
                                   << "failed.";
    QTest::newRow("ran, exit code not 0") << QStringList {"'fakevb: exitcode 3"} << 0 << pinned::kFailed
                                          << "succeeded.";
    // The limit holds for the next project too, which must still finish in
    // time: a start of the stand-in under Wine can take seconds on a busy machine.
#ifdef Q_OS_WIN
    const int limit = 15;
#else
    const int limit = 1;
#endif
    QTest::newRow("never ends") << QStringList {"'fakevb: sleep 60000"} << limit << pinned::kTimedOut
                                << QStringLiteral("%1秒以内に終わらなかったため、コンパイラを終了しました").arg(limit);
}

void TestWindow::resultsShowInTheLog()
{
    QFETCH(QStringList, directives);
    QFETCH(int, timeout);
    QFETCH(QString, result);
    QFETCH(QString, lastMessage);

    WindowFixture f;
    f.useStandInCompiler();
    f.storeSetting(QStringLiteral("CompileTimeout"), timeout);
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app = tree.project(QStringLiteral("App"), ProjectTree::base(), directives);
    // The run goes on after the project, whatever became of it.
    const QString next = tree.project(QStringLiteral("Next"));
    frmComp &w = f.load();
    f.loadProjects({app, next});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    const LogModel &log = *w.logModel();
    const int header = log.find(app + QStringLiteral(":1"));
    QVERIFY(header >= 0);
    QCOMPARE(log.rowAt(header).comment, result);
    QCOMPARE(log.rowAt(log.find(next + QStringLiteral(":1"))).comment, pinned::kBuilt);
    const bool built = result == u"実行終了";
    // A project that was not built is drawn in red, its header and its messages.
    int row = header;
    for (; row < log.count() && (row == header || log.rowAt(row).kind == LogRow::Kind::Message); ++row)
        QCOMPARE(log.rowAt(row).failed, !built);
    QVERIFY(log.rowAt(row - 1).comment.endsWith(lastMessage));
    QVERIFY(row - header >= 2);
    QVERIFY(!log.rowAt(row).failed);

    const QString info
        = built ? pinned::kRunComplete : pinned::runCompleteWithFailures(1);
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), info);
    QCOMPARE(f.dialogs.messages.last().prompt, info);
    QCOMPARE(f.dialogs.messages.last().flags, mb::SystemModal | (built ? mb::Information : mb::Exclamation));
    // compile.log has a line for each message row, the time limit's included.
    // The log is in the system's code page: decoded as the program decodes files.
    const QString logText = TextCodec::decode(contentOf(f.path(QStringLiteral("program/compile.log"))));
    QVERIFY(logText.contains(app + u',' + log.rowAt(row - 1).comment + QStringLiteral("\r\n")));
    QVERIFY(QDir(f.path(QStringLiteral("tmp"))).isEmpty());
}

void TestWindow::parallelJobsKeepEachProjectsRowsTogether()
{
    WindowFixture f;
    f.useStandInCompiler();
    f.storeSetting(QStringLiteral("Jobs"), 4);
    ProjectTree tree(f.path(QStringLiteral("src")));
    QStringList projects;
    for (int i = 0; i < 8; ++i) {
        // Different lengths, so that they end out of order.
        projects << tree.project(QStringLiteral("P%1").arg(i), ProjectTree::base(),
                                 {QStringLiteral("'fakevb: sleep %1").arg((7 - i) % 4 * 80),
                                  QStringLiteral("'fakevb: lines %1").arg(2 + i % 3)});
    }
    frmComp &w = f.load();
    QCOMPARE(w.jobs(), 4);
    f.loadProjects(projects);
    f.dialogs.answers = {mb::Ok, mb::Ok};
    QStringList finishOrder;
    QStringList infoTexts;
    connect(w.logModel(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first) {
        if (w.logModel()->rowAt(first).kind == LogRow::Kind::Header)
            finishOrder << w.logModel()->rowAt(first).name;
        infoTexts << w.panel(QStringLiteral("Info"))->text();
    });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    // Each header is followed by its own messages, numbered from 1.
    const LogModel &log = *w.logModel();
    QString key;
    int n = 0;
    for (int row = 1; row < log.count(); ++row) {
        const LogRow &r = log.rowAt(row);
        if (r.kind == LogRow::Kind::Header) {
            key = r.key;
            n = 0;
            QCOMPARE(r.comment, pinned::kBuilt);
        } else {
            QCOMPARE(r.key, key + u':' + QString::number(++n));
        }
    }
    QStringList sorted = finishOrder;
    sorted.sort();
    QStringList expected = projects;
    expected.sort();
    QCOMPARE(sorted, expected);
    QVERIFY2(finishOrder != projects, "the projects should have ended out of list order");
    // The "Info" panel counts and names the projects in hand.
    QVERIFY(std::any_of(infoTexts.begin(), infoTexts.end(), [](const QString &text) {
        return QRegularExpression(QStringLiteral("^\\d / 8 P\\d\\.vbp(, P\\d\\.vbp)*をコンパイル中・・・$"))
            .match(text)
            .hasMatch();
    }));
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), pinned::kRunComplete);
    // compile.log: each project's lines in one piece.
    QStringList seen;
    QString current;
    for (const QString &line : f.logFileText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString project = line.section(u',', 0, 0);
        if (project != current) {
            QVERIFY2(!seen.contains(project), qPrintable(project));
            seen << project;
            current = project;
        }
    }
    QCOMPARE(seen, finishOrder);
}

void TestWindow::jobsChoiceIsOfferedAndStored()
{
    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    QCOMPARE(w.jobs(), 1);
    QMenu *jobs = w.menu(QStringLiteral("mnuJobs"));
    QVERIFY(jobs);
    QCOMPARE(jobs->title(), QStringLiteral("同時コンパイル数"));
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

QTEST_MAIN(TestWindow)
#include "tst_window.moc"

// The build options of a run as the window takes them: the options dialog,
// what reaches the compiler, the output folder in the marks, and dependents
// built in the same run when references count.
#include "WindowCommands.h"
#include "WindowLog.h"

#include "project/BuildOptions.h"

namespace {

// A reference line to the executable another tree project builds.
QString referenceTo(const QString &target)
{
    return QStringLiteral("Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\\%1\\bin\\%1.exe#%1")
        .arg(target);
}

// Lib <- Mid <- App, and Other alone, listed with App first. Every
// executable is there and newer than its sources except Lib's, which is
// older: Lib alone is marked, by either rule.
struct Chain {
    explicit Chain(ProjectTree &tree, const QStringList &libLines = {})
    {
        const qint64 base = ProjectTree::base();
        app = tree.project(QStringLiteral("App"), base, {referenceTo(QStringLiteral("Mid"))});
        other = tree.project(QStringLiteral("Other"), base);
        mid = tree.project(QStringLiteral("Mid"), base, {referenceTo(QStringLiteral("Lib"))});
        lib = tree.project(QStringLiteral("Lib"), base, libLines);
        for (const char *name : {"App", "Other", "Mid"})
            tree.executable(QString::fromLatin1(name), base + 600);
        tree.executable(QStringLiteral("Lib"), base - 600);
    }
    QStringList keys() const { return {app, other, mid, lib}; }
    QString app, other, mid, lib;
};

QStringList markedNames(const frmComp &w)
{
    QStringList names;
    for (int row = 0; row < w.projectModel()->count(); ++row) {
        const ProjectEntry &entry = w.projectModel()->entryAt(row);
        if (!entry.subItem(StatusMark).isEmpty())
            names.append(QFileInfo(entry.projectFile()).completeBaseName());
    }
    return names;
}

QStringList headerNames(const LogModel &log)
{
    QStringList names;
    for (const QString &project : rowsOf(log, LogRow::Kind::Header, 1))
        names.append(QFileInfo(project).completeBaseName());
    return names;
}

// Opens the options dialog with these values entered and OK pressed; a
// refusal is answered by cancelling the dialog shown again.
void chooseOptions(WindowFixture &f, const QString &defines, const QString &outDir)
{
    f.dialogs.optionsAnswers = {BuildOptionsState {defines, outDir}, std::nullopt};
    f.window->menuItem(MenuItem::CompileOptions)->trigger();
}

} // namespace

class TestBuildOptionsWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_testHandler = qInstallMessageHandler(dropPlatformNotices); }
    void dialogStoresGoodOptionsAndRefusesBadOnes_data();
    void dialogStoresGoodOptionsAndRefusesBadOnes();
    void cancelKeepsTheOptions();
    void runPassesTheOptionsAndBuildsIntoTheFolder();
    void outDirChangesTheMarks();
    void outDirThatWentAwayStopsTheRunBeforeAnyCompiler();
    void optionsWaitWhileARunGoesOn();
    void dependentsFollowInOneRun_data();
    void dependentsFollowInOneRun();
};

void TestBuildOptionsWindow::dialogStoresGoodOptionsAndRefusesBadOnes_data()
{
    QTest::addColumn<QString>("defines");
    QTest::addColumn<QString>("outDir"); // relative to the fixture; "out" exists
    QTest::addColumn<QString>("storedDefines"); // as the next start shows them
    QTest::addColumn<QString>("refusal"); // the one message; empty: taken

    QTest::newRow("constants and folder") << "DEBUG=0:TRACE=True"
                                          << "out"
                                          << "DEBUG=0:TRACE=True"
                                          << "";
    QTest::newRow("blanks dropped, negative number") << " LEVEL = -2 : FAST=False "
                                                     << ""
                                                     << "LEVEL=-2:FAST=False"
                                                     << "";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("value not a whole number") << "A=1:B=1.5"
                                              << "out"
                                              << "" << pinned::badDefine("B=1.5");
    QTest::newRow("name not an identifier") << "1ST=1"
                                            << ""
                                            << "" << pinned::badDefine("1ST=1");
    QTest::newRow("value a word") << "MODE=Release"
                                  << ""
                                  << "" << pinned::badDefine("MODE=Release");
    QTest::newRow("missing folder") << "A=1"
                                    << "no such folder"
                                    << "" << pinned::noOutDir(QStringLiteral("no such folder"));
}

void TestBuildOptionsWindow::dialogStoresGoodOptionsAndRefusesBadOnes()
{
    QFETCH(QString, defines);
    QFETCH(QString, outDir);
    QFETCH(QString, storedDefines);
    QFETCH(QString, refusal);

    WindowFixture f;
    f.useStandInCompiler();
    QDir().mkpath(f.path(QStringLiteral("out")));
    QString folder = outDir.isEmpty() ? QString() : QDir::toNativeSeparators(f.path(outDir));
    // The message names the folder as entered, here with the fixture's path.
    if (refusal == pinned::noOutDir(outDir))
        refusal = pinned::noOutDir(folder);
    f.storeSetting(QStringLiteral("Defines"), QStringLiteral("OLD=1"));
    frmComp &w = f.load();
    f.dialogs.messages.clear();

    chooseOptions(f, defines, folder);

    // The dialog opened with what was stored.
    QCOMPARE(f.dialogs.optionsDialogs.first().defines, QStringLiteral("OLD=1"));
    if (refusal.isEmpty()) {
        QCOMPARE(f.dialogs.prompts(), QStringList());
        QCOMPARE(f.dialogs.optionsDialogs.size(), 1);
        QCOMPARE(w.buildOptions().definesArgument(), storedDefines);
        QCOMPARE(w.buildOptions().outDir, folder);
    } else {
        // Refused with the one message; the dialog came back with what was
        // entered, and cancelling it left the stored options alone.
        QCOMPARE(f.dialogs.prompts(), QStringList {refusal});
        QCOMPARE(f.dialogs.messages.first().flags, mb::Exclamation);
        QCOMPARE(f.dialogs.optionsDialogs.size(), 2);
        QCOMPARE(f.dialogs.optionsDialogs[1].defines, defines);
        QCOMPARE(f.dialogs.optionsDialogs[1].outDir, folder);
        QCOMPARE(w.buildOptions().definesArgument(), QStringLiteral("OLD=1"));
        QCOMPARE(w.buildOptions().outDir, QString());
        storedDefines = QStringLiteral("OLD=1");
        folder.clear();
    }

    // Kept as settings, and shown again at the next start.
    f.exitWindow();
    SettingsStore store(f.context.settingsFile);
    store.setSection(f.context.exeName);
    QCOMPARE(store.read(QStringLiteral("Defines"), QString()).toString(), storedDefines);
    QCOMPARE(store.read(QStringLiteral("OutDir"), QString()).toString(), folder);
    f.load();
    f.dialogs.optionsDialogs.clear();
    f.window->menuItem(MenuItem::CompileOptions)->trigger();
    QCOMPARE(f.dialogs.optionsDialogs.size(), 1);
    QCOMPARE(f.dialogs.optionsDialogs.first().defines, storedDefines);
    QCOMPARE(f.dialogs.optionsDialogs.first().outDir, folder);
}

void TestBuildOptionsWindow::cancelKeepsTheOptions()
{
    WindowFixture f;
    f.useStandInCompiler();
    QDir().mkpath(f.path(QStringLiteral("out")));
    const QString out = QDir::toNativeSeparators(f.path(QStringLiteral("out")));
    f.storeSetting(QStringLiteral("Defines"), QStringLiteral("A=1"));
    f.storeSetting(QStringLiteral("OutDir"), out);
    frmComp &w = f.load();
    QAction *item = w.menuItem(MenuItem::CompileOptions);
    QCOMPARE(item->text(), QStringLiteral("コンパイルオプション(&O)"));
    QCOMPARE(MainMenus::groupOf(MenuItem::CompileOptions), MenuGroup::Compile);

    f.dialogs.optionsAnswers = {std::nullopt};
    item->trigger();
    QCOMPARE(f.dialogs.optionsDialogs.size(), 1);
    QCOMPARE(w.buildOptions().definesArgument(), QStringLiteral("A=1"));
    QCOMPARE(w.buildOptions().outDir, out);
}

void TestBuildOptionsWindow::runPassesTheOptionsAndBuildsIntoTheFolder()
{
    WindowFixture f;
    // Paths as Windows users have them, so that the command line shows the
    // separators the compiler gets from a real list.
    f.storeSetting(QStringLiteral("VBPath"), QDir::toNativeSeparators(QStringLiteral(FAKEVB_PATH)));
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app
        = tree.project(QStringLiteral("App"), ProjectTree::base(), {QStringLiteral("'fakevb: cmdline received.txt")});
    // Another letter case than the dialog is given, as Windows folders come.
    QDir().mkpath(f.path(QStringLiteral("Release")));
    const QString out = QDir::toNativeSeparators(f.path(QStringLiteral("Release")));
    frmComp &w = f.load();
    f.loadProjects({QDir::toNativeSeparators(app)});
    chooseOptions(f, QStringLiteral("DEBUG=0:TRACE=True"), out);
    QVERIFY(f.waitForPass());
    QCOMPARE(markedNames(w), QStringList {QStringLiteral("App")});

    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::Needed);
    QVERIFY(f.waitForRun());

    // Exactly the IDE's arguments, the options after the output file.
    const QString received = QString::fromUtf8(contentOf(tree.path(QStringLiteral("App/received.txt")))).trimmed();
#ifdef Q_OS_WIN
    const QString pattern = QStringLiteral(R"(^"%1" "%2" /make /out \S+\.cmp /outdir "%3" /d DEBUG=0:TRACE=True$)");
#else
    const QString pattern = QStringLiteral(R"(^%1 %2 /make /out \S+\.cmp /outdir %3 /d DEBUG=0:TRACE=True$)");
#endif
    const QRegularExpression expected(
        pattern.arg(QRegularExpression::escape(QDir::toNativeSeparators(QStringLiteral(FAKEVB_PATH))),
                    QRegularExpression::escape(QDir::toNativeSeparators(app)), QRegularExpression::escape(out)),
        QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(expected.match(received).hasMatch(), qPrintable(received));

    // Built into the folder, not the project's own, and judged there.
    QVERIFY(QFileInfo::exists(f.path(QStringLiteral("Release/App.exe"))));
    QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral("App/bin/App.exe"))));
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header), QStringList {pinned::kBuilt});
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Message).last(), pinned::builtInto(out));
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(), pinned::kRunComplete);
    QCOMPARE(markedNames(w), QStringList());
}

void TestBuildOptionsWindow::outDirChangesTheMarks()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const qint64 base = ProjectTree::base();
    const QString app = tree.project(QStringLiteral("App"), base);
    tree.executable(QStringLiteral("App"), base + 600);
    ProjectTree out(f.path(QStringLiteral("out")));
    frmComp &w = f.load();
    f.loadProjects({app});
    QCOMPARE(markedNames(w), QStringList());

    // Nothing built into the folder yet: the project needs compiling.
    const QString folder = QDir::toNativeSeparators(out.path(QString()));
    chooseOptions(f, QString(), folder);
    QVERIFY(w.evaluating());
    QVERIFY(f.waitForPass());
    QCOMPARE(markedNames(w), QStringList {QStringLiteral("App")});

    // An executable there, newer than the sources, is the one that counts.
    const QString exe = out.write(QStringLiteral("App.exe"), {QStringLiteral("exe")}, base + 1200);
    w.RefreshAllProjects();
    QVERIFY(f.waitForPass());
    QCOMPARE(markedNames(w), QStringList());
    const ProjectEntry &entry = w.projectModel()->entryAt(0);
    QVERIFY2(entry.subItem(Executable).compare(QDir::toNativeSeparators(exe), Qt::CaseInsensitive) == 0,
             qPrintable(entry.subItem(Executable)));

    // Back to each project's own folder.
    chooseOptions(f, QString(), QString());
    QVERIFY(f.waitForPass());
    QCOMPARE(QDir::toNativeSeparators(w.projectModel()->entryAt(0).subItem(Executable)),
             QDir::toNativeSeparators(QStringLiteral("bin/App.exe")));
}

void TestBuildOptionsWindow::outDirThatWentAwayStopsTheRunBeforeAnyCompiler()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app
        = tree.project(QStringLiteral("App"), ProjectTree::base(), {QStringLiteral("'fakevb: tally tally.txt")});
    QDir().mkpath(f.path(QStringLiteral("out")));
    const QString out = QDir::toNativeSeparators(f.path(QStringLiteral("out")));
    frmComp &w = f.load();
    f.loadProjects({app});
    chooseOptions(f, QStringLiteral("A=1"), out);
    QVERIFY(f.waitForPass());
    QVERIFY(QDir(f.path(QStringLiteral("out"))).removeRecursively());
    f.dialogs.messages.clear();

    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    // The one message, before the question of the run; nothing ran.
    QCOMPARE(f.dialogs.prompts(), QStringList {pinned::noOutDir(out)});
    QCOMPARE(w.compileSession(), nullptr);
    QCOMPARE(w.runNumber(), 0);
    QVERIFY(rowsOf(*w.logModel(), LogRow::Kind::Header).isEmpty());
    QVERIFY(!QFileInfo::exists(tree.path(QStringLiteral("App/tally.txt"))));
}

void TestBuildOptionsWindow::optionsWaitWhileARunGoesOn()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app
        = tree.project(QStringLiteral("App"), ProjectTree::base(),
                       {QStringLiteral("'fakevb: sleep 300"), QStringLiteral("'fakevb: cmdline received.txt")});
    frmComp &w = f.load();
    f.loadProjects({app});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    whenHeaderAppears(w.logModel(), app + QStringLiteral(":1"),
                      [&] { chooseOptions(f, QStringLiteral("A=1"), QString()); });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    // No dialog while the run had its options: they stayed as they were.
    QCOMPARE(f.dialogs.optionsDialogs.size(), 0);
    QVERIFY(!w.lastHint().isEmpty());
    QVERIFY(w.buildOptions().isEmpty());
    const QString received = QString::fromUtf8(contentOf(tree.path(QStringLiteral("App/received.txt"))));
    QVERIFY2(!received.contains(QStringLiteral("/d")), qPrintable(received));
}

void TestBuildOptionsWindow::dependentsFollowInOneRun_data()
{
    QTest::addColumn<bool>("references");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("selected"); // rows: App, Other, Mid, Lib
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("libFails");
    QTest::addColumn<QStringList>("built"); // the header rows, in order
    QTest::addColumn<QStringList>("markedAfter");

    const int needed = int(CompileMode::Needed);
    const QStringList chain {"Lib", "Mid", "App"};
    QTest::newRow("marked and dependents, one job")
        << true << needed << QList<int> {} << 1 << false << chain << QStringList();
    QTest::newRow("marked and dependents, three jobs")
        << true << needed << QList<int> {} << 3 << false << chain << QStringList();
    QTest::newRow("plain rule: the marked alone")
        << false << needed << QList<int> {} << 3 << false << QStringList {"Lib"} << QStringList();
    QTest::newRow("library fails, one job")
        << true << needed << QList<int> {} << 1 << true << QStringList {"Lib"} << QStringList {"Lib"};
    QTest::newRow("library fails, three jobs")
        << true << needed << QList<int> {} << 3 << true << QStringList {"Lib"} << QStringList {"Lib"};
    // Rows chosen by hand stay as chosen, only in build order.
    QTest::newRow("selected, in build order")
        << true << int(CompileMode::Selected) << QList<int> {0, 3} << 1 << false
        << QStringList {"Lib", "App"} // Mid, left out, now references a newer library.
        << QStringList {"Mid"};
    QTest::newRow("all, in build order") << true << int(CompileMode::All) << QList<int> {} << 1 << false
                                         << QStringList {"Lib", "Mid", "App", "Other"} << QStringList();
}

void TestBuildOptionsWindow::dependentsFollowInOneRun()
{
    QFETCH(bool, references);
    QFETCH(int, mode);
    QFETCH(QList<int>, selected);
    QFETCH(int, jobs);
    QFETCH(bool, libFails);
    QFETCH(QStringList, built);
    QFETCH(QStringList, markedAfter);

    WindowFixture f;
    f.useStandInCompiler();
    f.storeSetting(QStringLiteral("Jobs"), jobs);
    f.storeSetting(QStringLiteral("CheckReferences"), references);
    ProjectTree tree(f.path(QStringLiteral("src")));
    // A library that takes its time: with three jobs its dependents must wait.
    const Chain chain(tree, {libFails ? QStringLiteral("'fakevb: fail") : QStringLiteral("'fakevb: sleep 300")});
    frmComp &w = f.load();
    f.loadProjects(chain.keys());
    QCOMPARE(markedNames(w), QStringList {QStringLiteral("Lib")});
    for (int row : std::as_const(selected))
        w.projectList()->setSelected(row, true);

    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode(mode));
    QVERIFY(f.waitForRun());

    QCOMPARE(headerNames(*w.logModel()), built);
    QCOMPARE(markedNames(w), markedAfter);
    if (!libFails) {
        QCOMPARE(w.panel(QStringLiteral("Info"))->text(), pinned::kRunComplete);
        return;
    }
    // Each dependent says in the log why it was not compiled, and the end
    // counts it with the failures and says why.
    const auto fileAt = [&w](int row) { return w.projectModel()->entryAt(row).projectFile(); };
    const QString mid = pinned::skippedForReference(fileAt(2), fileAt(3));
    const QString app = pinned::skippedForReference(fileAt(0), fileAt(3));
    QStringList failedMessages;
    for (int i = 0; i < w.logModel()->count(); ++i) {
        const LogRow &row = w.logModel()->rowAt(i);
        if (row.kind == LogRow::Kind::Message && row.failed && row.comment.contains(QStringLiteral("参照する")))
            failedMessages.append(row.comment);
    }
    QCOMPARE(failedMessages, (QStringList {mid, app}));
    QCOMPARE(w.panel(QStringLiteral("Info"))->text(),
             pinned::runCompleteWithFailures(3) + QStringLiteral("：")
                 + pinned::skippedForReference(QStringLiteral("Mid.vbp"), QStringLiteral("Lib.vbp"))
                 + QStringLiteral("：")
                 + pinned::skippedForReference(QStringLiteral("App.vbp"), QStringLiteral("Lib.vbp")));
    QCOMPARE(f.dialogs.messages.last().flags, mb::SystemModal | mb::Exclamation);
}

QTEST_MAIN(TestBuildOptionsWindow)
#include "tst_buildoptions_window.moc"

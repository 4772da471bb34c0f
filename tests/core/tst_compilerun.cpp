// The compile run on its own: results, the time limit, stopping, parallel
// jobs and their order, with the stand-in compiler and small shell scripts.
#include "PinnedTexts.h"
#include "ProjectTree.h"

#include "compile/CompileRun.h"
#include "compile/CompileSelection.h"
#include "list/ProjectListModel.h"
#include "services/TempFileService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

using namespace vbfleet;

namespace {

// What a run reported, in the order it reported it.
struct Record {
    QStringList events; // "start A", "end A" by project folder name
    // Indexed by the project's position in the run, not by the order of finishing, so parallel
    // jobs cannot shift the entries.
    QList<CompileResult> results;
    QList<QStringList> messages;
    // Set from the finished signal; the tests wait on this flag before they look at anything else
    // in the record.
    bool ended = false;
    bool stopped = false;
};

// Cuts the folder and the last suffix off, so a path ending in "App/App.vbp" gives "App". Events
// and expected lists use this short form because the full paths lie in a temporary folder that
// changes with each run of the test.
QString nameOf(const QString &project)
{
    return QFileInfo(project).completeBaseName();
}

// Connects the record to the run's signals. Call it before start(), or early signals are lost. The
// lambdas hold the record by reference, so it has to stay alive as long as the run can still emit.
void watch(CompileRun &run, Record &record)
{
    // Both lists are sized up front because the handlers write by index. Failed is also what a
    // project that never ran keeps, so a Failed entry alone does not prove that the run reported
    // one.
    record.results = QList<CompileResult>(run.count(), CompileResult::Failed);
    record.messages = QList<QStringList>(run.count());
    QObject::connect(&run, &CompileRun::projectStarted, &run, [&record](int, const QString &project, const QString &) {
        record.events << QStringLiteral("start ") + nameOf(project);
    });
    QObject::connect(&run, &CompileRun::messageLine, &run,
                     [&record](int index, const QString &line) { record.messages[index] << line; });
    QObject::connect(&run, &CompileRun::projectFinished, &run, [&run, &record](int index, CompileResult result) {
        record.events << QStringLiteral("end ") + nameOf(run.projects()[index]);
        record.results[index] = result;
    });
    QObject::connect(&run, &CompileRun::finished, &run, [&record](bool stopped) {
        record.ended = true;
        record.stopped = stopped;
    });
}

// A guard against a hung run, not a measurement.
constexpr int kGuardMs = 60000;

// The surroundings of one test: a temporary folder with the project tree in "src" and the run's
// temporary files in "tmp". Keeping the two apart lets leftovers() see what a run left behind
// without the project files getting in the way.
class Fixture {
public:
    Fixture()
        : tree(dir.filePath(QStringLiteral("src")))
        , tempFiles(dir.filePath(QStringLiteral("tmp")))
    {
        // QTemporaryDir makes just the top folder. This one has to exist before a run puts its
        // files there.
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    }

    // Lists plain files, not subfolders. Tests compare it with an empty list once the run is over,
    // to show that its temporary files were removed.
    QStringList leftovers() const { return QDir(dir.filePath(QStringLiteral("tmp"))).entryList(QDir::Files); }

    // A shell script as the compiler: $1 is the project, $4 the output file.
    QString script(const QString &name, const QString &body)
    {
        // The name is relative to the temporary folder; the full path is returned, ready to be
        // handed to a run as its compiler.
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        // Closing flushes the text to disk, and Linux refuses to execute a file that is still open
        // for writing.
        file.close();
        // Adds the owner's execute bit to the existing permissions; without it the script could
        // not be started as a program.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // Must stay the first member: tree and tempFiles are initialised from its path, and members
    // are destroyed in reverse order, so the folder is removed after both of them are gone.
    QTemporaryDir dir;
    ProjectTree tree;
    TempFileService tempFiles;
};

// Signal 0 delivers nothing and just asks whether the process can be signalled. The pid > 0 check
// matters because kill() takes 0 and negative numbers as process groups; text that is not a number
// converts to 0 and so counts as not alive. A process that has ended but was not yet reaped still
// counts as alive, which is why callers poll.
bool processAlive(qint64 pid)
{
#ifdef Q_OS_UNIX
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot with the suffix _data fills the
// table for the slot of the same name. Each test builds its own fixture or list, so none depends
// on what another one left.
class TestCompileRun : public QObject {
    Q_OBJECT

private slots:
    void projectsToCompileFollowsTheMode_data();
    void projectsToCompileFollowsTheMode();

    void resultsTellFailureFromSuccess_data();
    void resultsTellFailureFromSuccess();
    void compilerThatCannotStart_data();
    void compilerThatCannotStart();
    void pathWithSpacesAndQuoteIsOneArgument();
    void projectNamedInAnotherLetterCaseIsBuilt();

    void timeLimitEndsTheProcessTree_data();
    void timeLimitEndsTheProcessTree();
    void stopAfterCurrentFinishesTheProjectsInHand();
    void stopNowEndsCompilersAndRemovesTheirOutput();
    void destroyingARunEndsItsCompilers();

    void parallelJobsWaitForReferencedProjects();
    void oneJobKeepsTheListOrder();
    void projectsInACircleStillRun();
    void emptyRunEndsAtOnce();

    void dependentsOfTheChosenAreAddedInBuildOrder_data();
    void dependentsOfTheChosenAreAddedInBuildOrder();
    void dependentsWaitAndAreSkippedWhenAReferenceFails_data();
    void dependentsWaitAndAreSkippedWhenAReferenceFails();
};

void TestCompileRun::projectsToCompileFollowsTheMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("all") << int(CompileMode::All) << QList<int> {} << QStringList {"a", "b", "c", "d"};
    // Row 0 is selected here but "a" is not expected: in this mode the marks on "b" and "d" decide
    // and the selection is ignored.
    QTest::newRow("marked") << int(CompileMode::Needed) << QList<int> {0} << QStringList {"b", "d"};
    // The selection is given as 3, 0 and the answer is still "a", "d": the order of the list wins
    // over the order of selecting.
    QTest::newRow("selected, in list order")
        << int(CompileMode::Selected) << QList<int> {3, 0} << QStringList {"a", "d"};
    QTest::newRow("nothing selected") << int(CompileMode::Selected) << QList<int> {} << QStringList {};
}

void TestCompileRun::projectsToCompileFollowsTheMode()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, expected);

    ProjectListModel list;
    for (const char *key : {"a", "b", "c", "d"})
        list.append(QString::fromLatin1(key), QString());
    // Rows 1 and 3 are "b" and "d", the two keys the "marked" row expects.
    list.setSubItem(1, StatusMark, kNeedsCompileMark);
    list.setSubItem(3, StatusMark, kNeedsCompileMark);
    QCOMPARE(projectsToCompile(list, CompileMode(mode), selected), expected);
}

void TestCompileRun::resultsTellFailureFromSuccess_data()
{
    QTest::addColumn<QStringList>("directives");
    QTest::addColumn<bool>("staleExecutable"); // an old executable is there before
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("messages"); // the first ones

    const int built = int(CompileResult::Built);
    const int failed = int(CompileResult::Failed);
    QTest::newRow("builds") << QStringList {} << false << built << QStringList {};
    QTest::newRow("builds over an old executable") << QStringList {} << true << built << QStringList {};
    QTest::newRow("numbered lines") << QStringList {"'fakevb: lines 3"} << false << built
                                    << QStringList {"Message 1 of 3", "Message 2 of 3", "\tMessage 3 of 3"};
    QTest::newRow("builds, writes no output") << QStringList {"'fakevb: nooutput"} << false << built << QStringList {};
    QTest::newRow("compile error") << QStringList {"'fakevb: fail"} << false << failed
                                   << QStringList {
                                          "Compile error in File 'frmMain.frm', Line 12 : Variable not defined"};
    // The rows from here on separate the two signs of success, the exit code and the executable.
    // Exit code 0 without an executable is a failure.
    QTest::newRow("no executable, exit code 0")
        << QStringList {"'fakevb: fail", "'fakevb: exitcode 0"} << false << failed << QStringList {};
    // The executable is there and the exit code is 0, yet the file is the old one. Success needs
    // an executable written by this run, so mere existence must not count.
    QTest::newRow("old executable left, exit code 0")
        << QStringList {"'fakevb: fail", "'fakevb: exitcode 0"} << true << failed << QStringList {};
    // The reverse case: the executable was written, but an exit code other than 0 still makes it a
    // failure.
    QTest::newRow("executable written, exit code 7")
        << QStringList {"'fakevb: exitcode 7"} << false << failed << QStringList {};
    // Lines the compiler wrote before it crashed must still reach the user.
    QTest::newRow("crash") << QStringList {"'fakevb: say before the crash", "'fakevb: crash"} << false << failed
                           << QStringList {"before the crash"};
}

void TestCompileRun::resultsTellFailureFromSuccess()
{
    QFETCH(QStringList, directives);
    QFETCH(bool, staleExecutable);
    QFETCH(int, result);
    QFETCH(QStringList, messages);

    Fixture f;
    const QString project = f.tree.project(QStringLiteral("App"), ProjectTree::base(), directives);
    // Stamped base() + 60 while the project has base(), so the old executable is the newer of the
    // two. Comparing it with the project's time would not reveal that it is stale.
    if (staleExecutable)
        f.tree.executable(QStringLiteral("App"), ProjectTree::base() + 60);

    // After the projects and the compiler come the number of jobs, here 1, and the time limit,
    // where 0 means that none is set.
    CompileRun run({project}, QStringLiteral(FAKEVB_PATH), 1, 0, f.tempFiles);
    Record r;
    watch(run, r);
    run.start();
    // start() returns before the compilers are done. This macro keeps the event loop running,
    // which the run needs to deliver its signals, until the record says it ended.
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);

    QCOMPARE(int(r.results[0]), result);
    // Compares just as many lines as the row lists. With an empty expectation both sides are
    // empty, so such a row says nothing about the messages.
    QCOMPARE(r.messages[0].mid(0, messages.size()), messages);
    QCOMPARE(run.failedCount(), result == int(CompileResult::Built) ? 0 : 1);
    QVERIFY(!r.stopped);
    QCOMPARE(f.leftovers(), QStringList());
}

void TestCompileRun::compilerThatCannotStart_data()
{
    QTest::addColumn<QString>("compiler");
    // {dir} stands for the fixture's folder, which does not exist yet when the rows are made; the
    // test fills it in.
    QTest::newRow("missing") << "{dir}/no-such-vb6";
    QTest::newRow("empty") << "";
    QTest::newRow("a folder") << "{dir}";
    QTest::newRow("not a program") << "{dir}/notes.txt";
}

void TestCompileRun::compilerThatCannotStart()
{
    QFETCH(QString, compiler);
    Fixture f;
    // A second tree, rooted at the temporary folder itself and not at "src", puts the file where
    // the row's "{dir}/notes.txt" points.
    ProjectTree(f.dir.path()).write(QStringLiteral("notes.txt"), {QStringLiteral("text")});
    compiler.replace(QStringLiteral("{dir}"), f.dir.path());
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString b = f.tree.project(QStringLiteral("B"));

    CompileRun run({a, b}, compiler, 1, 0, f.tempFiles);
    Record r;
    watch(run, r);
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);

    // Every project still gets its turn.
    QCOMPARE(r.events, (QStringList {"start A", "end A", "start B", "end B"}));
    // watch() fills in Failed beforehand, so NotStarted here can only come from the run's own
    // report.
    QCOMPARE(r.results, (QList<CompileResult> {CompileResult::NotStarted, CompileResult::NotStarted}));
    QCOMPARE(r.messages, (QList<QStringList> {{}, {}}));
    // Projects whose compiler could not be started count as failed too.
    QCOMPARE(run.failedCount(), 2);
    QCOMPARE(f.leftovers(), QStringList());
}

void TestCompileRun::pathWithSpacesAndQuoteIsOneArgument()
{
    Fixture f;
    // No ExeName32: the stand-in then names the project it was given.
#ifdef Q_OS_WIN
    // A Windows file name cannot hold a double quote.
    const QString name = QStringLiteral("my projects/it's a.vbp");
#else
    // Holds spaces, a single quote and double quotes, the characters that would split or change an
    // argument if the command were put together as one string.
    const QString name = QStringLiteral("my projects/it's \"q\" a.vbp");
#endif
    const QString project = f.tree.write(name, {QStringLiteral("Type=Exe")});

    CompileRun run({project}, QStringLiteral(FAKEVB_PATH), 1, 0, f.tempFiles);
    Record r;
    watch(run, r);
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);
    // The message repeats the path the compiler received. Had it been split at a space or lost a
    // quote, the text would differ from the full path.
    QCOMPARE(r.messages[0], QStringList {QStringLiteral("No executable name in project '%1'.").arg(project)});
    QCOMPARE(r.results[0], CompileResult::Failed);
}

void TestCompileRun::projectNamedInAnotherLetterCaseIsBuilt()
{
    // Keys come from lists written on Windows; the compiler gets the file
    // that is there, and the executable it wrote counts.
    Fixture f;
    f.tree.project(QStringLiteral("App"));
    // The file on disk is App/App.vbp. Folder, name and suffix all differ in case, so on a
    // case-sensitive file system the key as written does not open it.
    const QString key = f.tree.path(QStringLiteral("APP/app.VBP"));

    CompileRun run({key}, QStringLiteral(FAKEVB_PATH), 1, 0, f.tempFiles);
    Record r;
    watch(run, r);
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);
    QCOMPARE(r.results[0], CompileResult::Built);
    // The run finds the real file but keeps the key as it was given, so a caller can still match
    // it with its list.
    QCOMPARE(run.projects(), QStringList {key});
}

void TestCompileRun::timeLimitEndsTheProcessTree_data()
{
#ifndef Q_OS_UNIX
    // A skip in the data function skips the whole test, so its body needs no check of its own.
    QSKIP("the compilers here are shell scripts");
#endif
    QTest::addColumn<QString>("body"); // writes the pids of its tree to "<project>.pids"

    // $$ is the shell's own pid. The file name comes from $1, so each project gets its own list of
    // pids.
    QTest::newRow("hangs") << "echo $$ > \"$1.pids\"; sleep 60";
    // $! is the pid of the background sleep. Both pids are written, so ending the shell while its
    // child lives on would be noticed.
    QTest::newRow("hangs in a child") << R"(sleep 60 & echo $! >> "$1.pids"; echo $$ >> "$1.pids"; wait)";
    // With TERM ignored, a polite request has no effect and the script has to be ended by force.
    // The loop starts a new sleep each second, so ending one child does not finish it.
    QTest::newRow("ignores the request to end") << "trap '' TERM; echo $$ > \"$1.pids\"; while :; do sleep 1; done";
}

void TestCompileRun::timeLimitEndsTheProcessTree()
{
    QFETCH(QString, body);
    Fixture f;
    const QString hung = f.script(QStringLiteral("hung.sh"), body);
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString b = f.tree.project(QStringLiteral("B"));
    const QString pids = a + QStringLiteral(".pids");

    // One job and a time limit of 1, so A has to time out before B gets its turn.
    CompileRun run({a, b}, hung, 1, 1, f.tempFiles);
    run.setGracePeriod(300);
    Record r;
    watch(run, r);
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);
    const QStringList treeOfA = QString::fromLatin1(contentOf(pids)).split(u'\n', Qt::SkipEmptyParts);
    // An empty list would let the loop over the pids below pass without looking at a single
    // process.
    QVERIFY(!treeOfA.isEmpty());

    QCOMPARE(r.results, (QList<CompileResult> {CompileResult::TimedOut, CompileResult::TimedOut}));
    // The run went on with the next project.
    QCOMPARE(r.events, (QStringList {"start A", "end A", "start B", "end B"}));
    QCOMPARE(r.messages[0], QStringList {pinned::timedOut(1)});
    // Polled, because a process may be visible for a moment after the run has reported its end.
    for (const QString &pid : treeOfA)
        QTRY_VERIFY2(!processAlive(pid.trimmed().toLongLong()), qPrintable(pid));
    QCOMPARE(f.leftovers(), QStringList());
}

void TestCompileRun::stopAfterCurrentFinishesTheProjectsInHand()
{
    Fixture f;
    QStringList projects;
    for (const char *name : {"P1", "P2", "P3"})
        projects << f.tree.project(QString::fromLatin1(name), ProjectTree::base(),
                                   {QStringLiteral("'fakevb: sleep 300"), QStringLiteral("'fakevb: lines 2")});

    CompileRun run(projects, QStringLiteral(FAKEVB_PATH), 1, 0, f.tempFiles);
    Record r;
    watch(run, r);
    // Asks for the stop from inside the start signal of P2, so P2 is in hand at that moment. It
    // has to finish, and P3 must never start.
    connect(&run, &CompileRun::projectStarted, &run, [&](int index) {
        if (index == 1)
            run.stopAfterCurrent();
    });
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);

    QVERIFY(r.stopped);
    QCOMPARE(r.events, (QStringList {"start P1", "end P1", "start P2", "end P2"}));
    // Covers P1 and P2 alone; P3 never ran and still holds the value from watch().
    QCOMPARE(r.results.mid(0, 2), (QList<CompileResult> {CompileResult::Built, CompileResult::Built}));
    // The project in hand got all its lines.
    QCOMPARE(r.messages[1].size(), 3);
    QCOMPARE(run.finishedCount(), 2);
}

void TestCompileRun::stopNowEndsCompilersAndRemovesTheirOutput()
{
#ifndef Q_OS_UNIX
    QSKIP("the compiler here is a shell script");
#else
    Fixture f;
    // Both compilers append to this one file, hence the >> in the script. Each adds two pids, its
    // child's and its own.
    const QString pids = f.dir.filePath(QStringLiteral("pids"));
    // Writes into its output file, then hangs with a child.
    const QString hung
        = f.script(QStringLiteral("hung.sh"),
                   QStringLiteral("echo started > \"$4\"; sleep 60 & echo $! >> %1; echo $$ >> %1; wait").arg(pids));
    QStringList projects;
    for (const char *name : {"A", "B", "C"})
        projects << f.tree.project(QString::fromLatin1(name));

    // Two jobs for three projects that do not refer to each other: A and B run at once and C is
    // left waiting when the stop comes.
    CompileRun run(projects, hung, 2, 0, f.tempFiles);
    run.setGracePeriod(300);
    Record r;
    watch(run, r);
    run.start();
    // Four lines are two compilers with two pids each. Stopping earlier could miss a process that
    // has not yet written its pid, and the check at the end would not know of it.
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromLatin1(contentOf(pids)).split(u'\n', Qt::SkipEmptyParts).size(), 4,
                              kGuardMs);
    QCOMPARE(run.projectsInHand().size(), 2);
    run.stopNow();
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);

    QVERIFY(r.stopped);
    // Compilers that were ended count as finished; C, which never started, does not.
    QCOMPARE(run.finishedCount(), 2);
    QVERIFY(!r.events.contains(QStringLiteral("start C")));
    for (int i : {0, 1}) {
        QCOMPARE(r.results[i], CompileResult::Failed);
        // This is the real proof for A and B, since Failed is also the value the record began
        // with.
        QCOMPARE(r.messages[i], QStringList {pinned::kCompilerEnded});
    }
    for (const QString &pid : QString::fromLatin1(contentOf(pids)).split(u'\n', Qt::SkipEmptyParts))
        QTRY_VERIFY2(!processAlive(pid.toLongLong()), qPrintable(pid));
    QCOMPARE(f.leftovers(), QStringList());
#endif
}

void TestCompileRun::destroyingARunEndsItsCompilers()
{
#ifndef Q_OS_UNIX
    QSKIP("the compiler here is a shell script");
#else
    Fixture f;
    const QString pids = f.dir.filePath(QStringLiteral("pids"));
    // exec replaces the shell with sleep under the same pid, so the one number written is the
    // process to look for. The write to $4 makes sure there is an output file to clean up.
    const QString hung = f.script(QStringLiteral("hung.sh"),
                                  QStringLiteral("echo started > \"$4\"; echo $$ > %1; exec sleep 60").arg(pids));
    // Held by pointer so that the test can destroy the run while its compiler is still working.
    auto run = std::make_unique<CompileRun>(QStringList {f.tree.project(QStringLiteral("A"))}, hung, 1, 0, f.tempFiles);
    run->start();
    // The file may not exist yet, or the shell may have created it without having written the
    // number. Both cases have to pass before the pid can be read.
    QTRY_VERIFY_WITH_TIMEOUT(!contentOf(pids).trimmed().isEmpty() && contentOf(pids) != "<unreadable>", kGuardMs);
    const qint64 pid = contentOf(pids).trimmed().toLongLong();
    // No stop is requested first: the destructor alone has to end the compiler and remove its
    // output.
    run.reset();
    QTRY_VERIFY(!processAlive(pid));
    QCOMPARE(f.leftovers(), QStringList());
#endif
}

void TestCompileRun::parallelJobsWaitForReferencedProjects()
{
    Fixture f;
    // A single arg() replaces every %1, so the target "A" gives a line ending in
    // "..\A\bin\A.exe#A". That path is what ties the project to the one that builds the file.
    const auto reference = [](const QString &target) {
        return QStringLiteral("Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\\%1\\bin\\%1.exe#%1")
            .arg(target);
    };
    // B and C use what A builds; D stands alone; A is the slowest.
    const QString a = f.tree.project(QStringLiteral("A"), ProjectTree::base(), {QStringLiteral("'fakevb: sleep 500")});
    const QString b = f.tree.project(QStringLiteral("B"), ProjectTree::base(), {reference(QStringLiteral("A"))});
    // C names A by the bare file name in an Object line, where B uses a path in a Reference line.
    // Both forms must make a project wait.
    const QString c = f.tree.project(QStringLiteral("C"), ProjectTree::base(),
                                     {QStringLiteral("Object={0ECD9B60-23AA-11D0-B351-00A0C9055D8E}#6.0#0; A.exe")});
    const QString d = f.tree.project(QStringLiteral("D"));

    // Three jobs are free, but B and C come first in the list and cannot go yet. The run has to
    // look past them to A and D.
    CompileRun run({b, c, a, d}, QStringLiteral(FAKEVB_PATH), 3, 0, f.tempFiles);
    Record r;
    watch(run, r);
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);

    const auto at = [&](const char *event) { return r.events.indexOf(QString::fromLatin1(event)); };
    QCOMPARE(at("start A"), 0); // B and C wait, A is the first that can go
    // D starts while A is still sleeping, so a waiting project does not hold up one that has no
    // references.
    QCOMPARE(at("start D"), 1);
    QVERIFY(at("end A") < at("start B"));
    QVERIFY(at("end A") < at("start C"));
    QCOMPARE(r.results,
             (QList<CompileResult> {CompileResult::Built, CompileResult::Built, CompileResult::Built,
                                    CompileResult::Built}));
    QCOMPARE(f.leftovers(), QStringList());
}

void TestCompileRun::oneJobKeepsTheListOrder()
{
    Fixture f;
    // A uses what B builds, but with one job the list order holds.
    const QString a = f.tree.project(
        QStringLiteral("A"), ProjectTree::base(),
        {QStringLiteral("Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\\B\\bin\\B.exe#B")});
    const QString b = f.tree.project(QStringLiteral("B"));

    // The list order holds because setBuildDependentsAfter() is not called; with it, even a run
    // with one job builds references first.
    CompileRun run({a, b}, QStringLiteral(FAKEVB_PATH), 1, 0, f.tempFiles);
    Record r;
    watch(run, r);
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);
    QCOMPARE(r.events, (QStringList {"start A", "end A", "start B", "end B"}));
}

void TestCompileRun::projectsInACircleStillRun()
{
    Fixture f;
    const auto reference = [](const QString &target) {
        return QStringLiteral("Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\\%1\\bin\\%1.exe#%1")
            .arg(target);
    };
    const QString a = f.tree.project(QStringLiteral("A"), ProjectTree::base(), {reference(QStringLiteral("B"))});
    const QString b = f.tree.project(QStringLiteral("B"), ProjectTree::base(), {reference(QStringLiteral("A"))});

    // Four jobs are allowed and each project waits for the other. The expected order shows the way
    // out: the first in the list goes ahead, and the second still waits until it has ended.
    CompileRun run({a, b}, QStringLiteral(FAKEVB_PATH), 4, 0, f.tempFiles);
    Record r;
    watch(run, r);
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);
    QCOMPARE(r.events, (QStringList {"start A", "end A", "start B", "end B"}));
}

void TestCompileRun::emptyRunEndsAtOnce()
{
    Fixture f;
    CompileRun run({}, QStringLiteral(FAKEVB_PATH), 2, 0, f.tempFiles);
    Record r;
    watch(run, r);
    run.start();
    QVERIFY(!r.ended); // never from inside start()
    // The end arrives through the event loop, so even a run without projects has to be waited for.
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);
    QVERIFY(!r.stopped);
    QVERIFY(r.events.isEmpty());
}

namespace {
QString referenceTo(const QString &target)
{
    return QStringLiteral("Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\\%1\\bin\\%1.exe#%1")
        .arg(target);
}

// Lib <- Mid <- App, and Other alone, listed with App first.
struct Chain {
    // libLines go into Lib's project file, which lets a test make the bottom of the chain slow or
    // make it fail.
    explicit Chain(ProjectTree &tree, const QStringList &libLines = {})
    {
        app = tree.project(QStringLiteral("App"), ProjectTree::base(), {referenceTo(QStringLiteral("Mid"))});
        other = tree.project(QStringLiteral("Other"));
        mid = tree.project(QStringLiteral("Mid"), ProjectTree::base(), {referenceTo(QStringLiteral("Lib"))});
        lib = tree.project(QStringLiteral("Lib"), ProjectTree::base(), libLines);
    }
    // This order fixes the row numbers used in the test data: App 0, Other 1, Mid 2, Lib 3. It
    // lists the chain with dependents before references on purpose of the tests' check, so a
    // result in build order cannot come from the list order.
    QStringList keys() const { return {app, other, mid, lib}; }
    QString app, other, mid, lib;
};
} // namespace

void TestCompileRun::dependentsOfTheChosenAreAddedInBuildOrder_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("chosen"); // selected rows, or marked ones for Needed
    QTest::addColumn<QStringList>("expected");

    // Rows: App, Other, Mid, Lib.
    QTest::newRow("library marked") << int(CompileMode::Needed) << QList<int> {3} << QStringList {"Lib", "Mid", "App"};
    // Dependents are added upwards only: App uses Mid and comes along, while Lib, which Mid uses,
    // stays out.
    QTest::newRow("middle selected") << int(CompileMode::Selected) << QList<int> {2} << QStringList {"Mid", "App"};
    QTest::newRow("top marked") << int(CompileMode::Needed) << QList<int> {0} << QStringList {"App"};
    // App is row 0 but needs Mid, which needs Lib, so those two move ahead of it. Other has no
    // references and follows after App.
    QTest::newRow("all, references first")
        << int(CompileMode::All) << QList<int> {} << QStringList {"Lib", "Mid", "App", "Other"};
    QTest::newRow("nothing marked") << int(CompileMode::Needed) << QList<int> {} << QStringList {};
}

void TestCompileRun::dependentsOfTheChosenAreAddedInBuildOrder()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, chosen);
    QFETCH(QStringList, expected);

    Fixture f;
    const Chain chain(f.tree);
    ProjectListModel list;
    for (const QString &key : chain.keys())
        list.append(key, nameOf(key));
    if (CompileMode(mode) == CompileMode::Needed) {
        for (int row : std::as_const(chosen)) {
            // This is a copy, so changing the mark here does not touch the list until
            // setEvaluated() writes the sub-items back.
            ProjectEntry entry = list.entryAt(row);
            entry.subItem(StatusMark) = kNeedsCompileMark;
            list.setEvaluated(row, EntryIcon::NeedsCompile, entry.subItems, StatusReason());
        }
    }
    QStringList names;
    for (const QString &key : projectsToCompileWithDependents(list, CompileMode(mode), chosen))
        names << nameOf(key);
    QCOMPARE(names, expected);
}

void TestCompileRun::dependentsWaitAndAreSkippedWhenAReferenceFails_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("libFails");

    QTest::newRow("one job") << 1 << false;
    QTest::newRow("three jobs") << 3 << false;
    QTest::newRow("one job, library fails") << 1 << true;
    QTest::newRow("three jobs, library fails") << 3 << true;
}

void TestCompileRun::dependentsWaitAndAreSkippedWhenAReferenceFails()
{
    QFETCH(int, jobs);
    QFETCH(bool, libFails);

    Fixture f;
    // The sleep keeps Lib busy long enough that a Mid started too early would show up before "end
    // Lib" in the events.
    const Chain chain(f.tree, {libFails ? QStringLiteral("'fakevb: fail") : QStringLiteral("'fakevb: sleep 200")});
    // As the list gives them, App first: the run must still build Lib first.
    CompileRun run(chain.keys(), QStringLiteral(FAKEVB_PATH), jobs, 0, f.tempFiles);
    run.setBuildDependentsAfter(true);
    Record r;
    watch(run, r);
    QList<std::pair<QString, QString>> skipped;
    // The second index names the project that caused the skip.
    connect(&run, &CompileRun::projectSkipped, &run, [&](int index, int because) {
        skipped.append({nameOf(run.projects()[index]), nameOf(run.projects()[because])});
    });
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(r.ended, kGuardMs);

    const auto at = [&](const char *event) { return r.events.indexOf(QString::fromLatin1(event)); };
    QVERIFY(!r.stopped);
    // indexOf() gives -1 for a missing event, and -1 would pass the "before" comparison below.
    // Lib's end is therefore checked to be there first.
    QVERIFY(at("end Lib") >= 0);
    QVERIFY(at("start Other") >= 0);
    if (libFails) {
        QCOMPARE(at("start Mid"), -1);
        QCOMPARE(at("start App"), -1);
        // App refers to Mid, yet the reason given is Lib: a skip is passed up the chain with the
        // project that really failed, not the nearest one that was skipped.
        QCOMPARE(skipped, (QList<std::pair<QString, QString>> {{"Mid", "Lib"}, {"App", "Lib"}}));
        QCOMPARE(run.skippedCount(), 2);
        // Lib, though it failed, and Other are finished; Mid and App are counted as skipped
        // instead. Together they make up the four projects.
        QCOMPARE(run.finishedCount(), 2);
    } else {
        QVERIFY(at("end Lib") < at("start Mid"));
        QVERIFY(at("end Mid") < at("start App"));
        QVERIFY(skipped.isEmpty());
        QCOMPARE(run.finishedCount(), 4);
        QCOMPARE(run.failedCount(), 0);
    }
    QCOMPARE(f.leftovers(), QStringList());
}

// Provides a main() with a QCoreApplication and no GUI, which is enough for the event loop the
// runs need. The .moc include after it is required because a class with Q_OBJECT is defined in
// this source file.
QTEST_GUILESS_MAIN(TestCompileRun)
#include "tst_compilerun.moc"

// The compile session both front ends drive: one record per project turn,
// compile.log, what is said once per run, and the stop states; real runs
// with the stand-in compiler.
#include "PinnedTexts.h"
#include "ProjectTree.h"

#include "compile/CompileSession.h"
#include "compile/CompilerCommand.h"
#include "evaluation/TimeText.h"
#include "services/TempFileService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vbfleet;

namespace {

// A guard against a hung run, not a measurement.
constexpr int kGuardMs = 60000;

// Gives the words the expected state lists are written in, such as "stopping now". The switch has
// no default branch, so a compiler that warns about unhandled enumerators points here when a state
// is added. A value outside the enumeration falls through to the null string and would show up as
// an empty entry in Record::states.
QString stateName(CompileSession::State state)
{
    switch (state) {
    case CompileSession::State::Idle:
        return QStringLiteral("idle");
    case CompileSession::State::Running:
        return QStringLiteral("running");
    case CompileSession::State::StoppingAfterCurrent:
        return QStringLiteral("stopping after current");
    case CompileSession::State::StoppingNow:
        return QStringLiteral("stopping now");
    }
    return QString();
}

// What a session reported, in the order it reported it. A turn is copied
// when turnFinished says it is complete.
struct Record {
    // One list for all projects, with entries such as "start A", "message A" and "end A". Keeping
    // them together is what lets a test check the order between projects and cut out the stretch
    // that belongs to one turn.
    QStringList events;
    // Only changes are recorded, so the state a session has before its first signal does not
    // appear: a plain run gives "running", "idle".
    QStringList states;
    QStringList reasons;
    QStringList logFailures;
    // In the order the turns ended, which with several jobs need not be the order of the list.
    std::vector<CompileTurn> finishedTurns;
    // Set by finished alone. runToEnd polls it, so a record that was not passed to watch() keeps a
    // run waiting until the guard time is over.
    bool ended = false;
    bool stopped = false;
};

// Wires the session's signals to the record. The lambdas hold the record by reference, so it has
// to be alive whenever the session emits. The session itself is the context object, so the
// connections go away with it. Call it before start() or stopNow(), or the first state changes are
// lost.
void watch(CompileSession &session, Record &record)
{
    // Turns an index into the project's short name: a key ending in "A.vbp" gives "A". The lambdas
    // below take this helper by value, because it is a local of watch() and a reference to it
    // would dangle once watch() returns.
    const auto name = [&session](int index) { return QFileInfo(session.turn(index).key).completeBaseName(); };
    QObject::connect(&session, &CompileSession::stateChanged, &session,
                     [&record](CompileSession::State state) { record.states << stateName(state); });
    QObject::connect(&session, &CompileSession::turnStarted, &session,
                     [&record, name](int index) { record.events << QStringLiteral("start ") + name(index); });
    QObject::connect(&session, &CompileSession::messageAdded, &session, [&record, name](int index, const QString &) {
        record.events << QStringLiteral("message ") + name(index);
    });
    // The turn has to be copied here, while the signal is being handled: afterwards the session
    // empties the turn's message list, and a look through session.turn() would find only the
    // count.
    QObject::connect(&session, &CompileSession::turnFinished, &session, [&session, &record, name](int index) {
        record.events << QStringLiteral("end ") + name(index);
        record.finishedTurns.push_back(session.turn(index));
    });
    QObject::connect(&session, &CompileSession::cannotStart, &session,
                     [&record](const QString &reason) { record.reasons << reason; });
    QObject::connect(&session, &CompileSession::logFailed, &session,
                     [&record](const QString &failure) { record.logFailures << failure; });
    QObject::connect(&session, &CompileSession::finished, &session, [&record](bool stopped) {
        record.ended = true;
        record.stopped = stopped;
    });
}

// A file that passes for a Windows program; Wine is never reached with it.
QByteArray windowsImage()
{
    // The DOS header, padded with zeros to 0x80 bytes so that whatever is appended starts at
    // offset 0x80.
    QByteArray image(0x80, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    // The field at 0x3c holds the little-endian offset of the PE header. Its other three bytes
    // stay zero, so the value is 0x80, exactly where the signature is appended.
    image[0x3c] = char(0x80);
    // The length 4 is needed: without it the constructor would stop at the first zero byte and
    // append "PE" without its two zeros.
    return image + QByteArray("PE\0\0", 4) + QByteArray(64, '\0');
}

// The surroundings of one run: a temporary folder with the sources in "src", the temporary files
// in "tmp" and compile.log beside them. A test adjusts the settings first and then builds its
// session from them.
class Fixture {
public:
    Fixture()
        : tree(dir.filePath(QStringLiteral("src")))
        , tempFiles(dir.filePath(QStringLiteral("tmp")))
    {
        // The service has been given this path in the initialiser list; the folder itself is made
        // here, before a test can start a session.
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        // FAKEVB_PATH has to reach the compiler as a string literal, because QStringLiteral works
        // on literals only.
        settings.compilerPath = QStringLiteral(FAKEVB_PATH);
        settings.logFile = dir.filePath(QStringLiteral("compile.log"));
    }

    // Reads compile.log as a list of lines. A log that does not exist and one that is empty both
    // give an empty list, so tests can compare with QStringList() for "nothing was written".
    QStringList logLines() const
    {
        QFile file(settings.logFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Splitting at CR LF leaves an empty last piece behind the final line end: "a", CR LF,
        // "b", CR LF gives "a", "b" and "". That piece is dropped below. A line ended by a bare LF
        // would stay joined to its neighbour and fail the comparison.
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Names of the files still lying directly in the temporary folder; subfolders are not listed.
    // The tests expect none once a run is over, whether it ended by itself or was stopped.
    QStringList leftovers() const { return QDir(dir.filePath(QStringLiteral("tmp"))).entryList(QDir::Files); }

    // Must stay the first member. The tree and the temporary file service are built from its path,
    // and members are initialised in the order of declaration. It is also destroyed last, so the
    // folder is removed after its users are gone.
    QTemporaryDir dir;
    ProjectTree tree;
    TempFileService tempFiles;
    CompileSettings settings;
};

// Starts the session and runs the event loop until finished has been recorded. The condition is
// tested before the first wait, so a session that finishes inside start() is handled too. False
// means the guard time ran out.
bool runToEnd(CompileSession &session, Record &record)
{
    session.start();
    return QTest::qWaitFor([&record] { return record.ended; }, kGuardMs);
}

} // namespace

class TestCompileSession : public QObject {
    Q_OBJECT

private slots:
    void eachTurnIsRecordedAndLogged_data();
    void eachTurnIsRecordedAndLogged();
    void eachNotStartedReasonIsSaidOnce_data();
    void eachNotStartedReasonIsSaidOnce();
    void logFailureIsSaidOncePerRun_data();
    void logFailureIsSaidOncePerRun();
    void stopsGoThroughTheirStates_data();
    void stopsGoThroughTheirStates();
};

// Three jobs for three projects let all of them run at once; one job forces the order of the list.
void TestCompileSession::eachTurnIsRecordedAndLogged_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("one job") << 1;
    QTest::newRow("three jobs") << 3;
}

// Runs a project that is slow, one that fails and one that says nothing, then checks the copied
// turns against the expectations. The expected log is rebuilt from those copies in the order they
// finished, so the same comparison holds for one job and for three.
void TestCompileSession::eachTurnIsRecordedAndLogged()
{
    QFETCH(int, jobs);
    Fixture f;
    f.settings.jobs = jobs;
    // Different lengths, so that parallel compilers end out of order.
    const QString a = f.tree.project(QStringLiteral("A"), ProjectTree::base(),
                                     {QStringLiteral("'fakevb: sleep 300"), QStringLiteral("'fakevb: lines 2")});
    const QString b = f.tree.project(QStringLiteral("B"), ProjectTree::base(), {QStringLiteral("'fakevb: fail")});
    const QString c = f.tree.project(QStringLiteral("C"), ProjectTree::base(), {QStringLiteral("'fakevb: nooutput")});
    // What each compiler's messages must begin with. The empty list for C means that nothing is
    // demanded of its messages, not that there must be none.
    const QMap<QString, QStringList> messages = {
        {a, {"Message 1 of 2", "Message 2 of 2"}},
        {b, {"Compile error in File 'frmMain.frm', Line 12 : Variable not defined"}},
        {c, {}},
    };
    // B reports an error and counts as failed, while C gives no output and still counts as built.
    const QMap<QString, CompileResult> results
        = {{a, CompileResult::Built}, {b, CompileResult::Failed}, {c, CompileResult::Built}};

    CompileSession session(f.settings, {a, b, c}, f.tempFiles);
    Record r;
    watch(session, r);
    // The two clock readings enclose the run, so each turn's start time has to lie between them,
    // both ends included.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(runToEnd(session, r));
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    QCOMPARE(r.states, (QStringList {"running", "idle"}));
    QVERIFY(!r.stopped);
    QCOMPARE(r.finishedTurns.size(), size_t(3));
    QStringList expectedLog;
    for (const CompileTurn &turn : r.finishedTurns) {
        QVERIFY2(messages.contains(turn.key), qPrintable(turn.key));
        QCOMPARE(turn.result, std::optional(results[turn.key]));
        // Only as many messages as expected are compared; a turn may have more behind them. The
        // full number is checked through messageCount and the recorded events.
        QCOMPARE(turn.messages.mid(0, messages[turn.key].size()), messages[turn.key]);
        QCOMPARE(turn.messageCount, int(turn.messages.size()));
        // The start time is text to the second, so it is looked up among the texts of all seconds
        // of the run: readings of 100 and 102 give three candidates, for 100, 101 and 102.
        QStringList during;
        for (qint64 t = before; t <= after; ++t)
            during << fullTimeText(t);
        QVERIFY2(during.contains(turn.startTime), qPrintable(turn.startTime));
        // A turn's lines come together, in the order the turns ended.
        for (const QString &message : turn.messages)
            expectedLog << compileLogLine(turn.key, message);
        const QString name = QFileInfo(turn.key).completeBaseName();
        const qsizetype started = r.events.indexOf(QStringLiteral("start ") + name);
        const qsizetype ended = r.events.indexOf(QStringLiteral("end ") + name);
        QVERIFY(started >= 0 && started < ended);
        // With three jobs the stretch between start and end can hold events of other projects, so
        // only messages with this project's name are counted.
        QCOMPARE(r.events.mid(started, ended - started).count(QStringLiteral("message ") + name), turn.messages.size());
    }
    // With one job the list order; with more the slow first project ends
    // last (B and C race each other).
    if (jobs == 1)
        QCOMPARE(r.finishedTurns.front().key, a);
    // One job ends with C, the last of the list. With three, A sleeps while the others finish, so
    // A comes last.
    QCOMPARE(r.finishedTurns.back().key, jobs == 1 ? c : a);
    QCOMPARE(f.logLines(), expectedLog);
    // The messages are given back once reported; the count stays.
    for (const CompileTurn &reported : r.finishedTurns) {
        // Turns are numbered by the position of their key in the list given to the session, not by
        // the order of finishing.
        const int i = int(QStringList({a, b, c}).indexOf(reported.key));
        QCOMPARE(session.turn(i).messages, QStringList());
        QCOMPARE(session.turn(i).messageCount, reported.messageCount);
        QCOMPARE(session.turn(i).result, reported.result);
    }
    QCOMPARE(session.logFailure(), QString());
    QCOMPARE(f.leftovers(), QStringList());
}

void TestCompileSession::eachNotStartedReasonIsSaidOnce_data()
{
    QTest::addColumn<QString>("compiler"); // "windows" = a Windows program in a prefix; else a file's content
    QTest::addColumn<QString>("wine"); // the setting "Wine"
    QTest::addColumn<bool>("driveCOnly"); // the prefix maps no drive to the projects
    QTest::addColumn<QStringList>("projects"); // names; a name may come twice
    QTest::addColumn<QStringList>("reasons"); // "<A>": why project A cannot be named in Windows

    QTest::newRow("not a program: nothing to tell") << "text"
                                                    << "" << false << QStringList {"A", "B"} << QStringList {};
#ifndef Q_OS_WIN
    // "{dir}" becomes the fixture's own folder, so the path cannot lead to a real program. Three
    // projects are turned away for the same reason, and it is told once.
    QTest::newRow("no Wine: one reason for all")
        << "windows"
        << "{dir}/no-such-wine" << false << QStringList {"A", "B", "C"} << QStringList {pinned::kNoWine};
    // The Wine setting names an existing program here, so the missing-Wine reason does not get in
    // the way. A is listed twice: three turns, but only two reasons.
    QTest::newRow("projects out of reach: a reason each, once")
        << "windows"
        << "/bin/true" << true << QStringList {"A", "B", "A"} << QStringList {"<A>", "<B>"};
#endif
}

// Sets up a compiler that cannot be started, in the way the row asks for, and checks that the
// reasons are told without repeats while the list is still worked through to its end.
void TestCompileSession::eachNotStartedReasonIsSaidOnce()
{
    QFETCH(QString, compiler);
    QFETCH(QString, wine);
    QFETCH(bool, driveCOnly);
    QFETCH(QStringList, projects);
    QFETCH(QStringList, reasons);

    Fixture f;
    // A second tree over the fixture's top folder, so that the compiler and its prefix lie beside
    // "src" and not among the projects.
    ProjectTree root(f.dir.path());
    f.settings.compilerPath = compiler == QStringLiteral("windows")
        ? root.writeBytes(QStringLiteral("prefix/drive_c/VB98/VB6.EXE"), windowsImage())
        : root.write(QStringLiteral("notvb.exe"), {compiler});
    // In a Wine prefix the links in dosdevices are the drive letters. With c: as the only one,
    // projects outside drive_c have no Windows path. The link target is relative to dosdevices,
    // hence the "..".
    if (driveCOnly) {
        QDir().mkpath(f.dir.filePath(QStringLiteral("prefix/dosdevices")));
        QVERIFY(QFile::link(QStringLiteral("../drive_c"), f.dir.filePath(QStringLiteral("prefix/dosdevices/c:"))));
    }
    f.settings.wineProgram = QString(wine).replace(QStringLiteral("{dir}"), f.dir.path());
    QStringList keys;
    for (const QString &name : projects)
        keys << f.tree.project(name);
    // Replaces the placeholder by the full text: "<A>" yields the letter A and from it the path
    // "A/A.vbp". Only the one character after the bracket is taken, so project names in these rows
    // must be one letter long.
    for (QString &reason : reasons) {
        if (reason.startsWith(u'<'))
            reason = pinned::noWindowsPath(
                f.tree.path(reason.mid(1, 1) + u'/' + reason.mid(1, 1) + QStringLiteral(".vbp")));
    }

    CompileSession session(f.settings, keys, f.tempFiles);
    Record r;
    watch(session, r);
    QVERIFY(runToEnd(session, r));

    QCOMPARE(r.reasons, reasons);
    QCOMPARE(session.notStartedReasons(), reasons);
    // Every project still gets its turn, and none leaves a line in compile.log.
    QCOMPARE(r.finishedTurns.size(), size_t(keys.size()));
    for (const CompileTurn &turn : r.finishedTurns)
        QCOMPARE(turn.result, std::optional(CompileResult::NotStarted));
    QCOMPARE(session.run().resultCount(CompileResult::NotStarted), int(keys.size()));
    QCOMPARE(f.logLines(), QStringList());
    QCOMPARE(r.logFailures, QStringList());
    QCOMPARE(f.leftovers(), QStringList());
}

// The number of failures is at most one, however many projects have something to write.
void TestCompileSession::logFailureIsSaidOncePerRun_data()
{
    QTest::addColumn<QStringList>("lines"); // "lines N" of each project
    QTest::addColumn<int>("failures");

    QTest::newRow("each project has lines") << QStringList {"2", "1", "3"} << 1;
    QTest::newRow("only the last has lines") << QStringList {"0", "0", "1"} << 1;
    // Nothing to write, so nothing failed.
    QTest::newRow("no lines") << QStringList {"0", "0"} << 0;
}

// Makes the log impossible to write and checks that the failure is told once, stays readable
// through logFailure() and does not change the results of the projects.
void TestCompileSession::logFailureIsSaidOncePerRun()
{
    QFETCH(QStringList, lines);
    QFETCH(int, failures);

    Fixture f;
    // A folder where the file should be: every write fails.
    f.settings.logFile = f.dir.filePath(QStringLiteral("log-folder"));
    // The folder must exist before the run, or the session could simply create a file of that
    // name.
    QVERIFY(QDir().mkpath(f.settings.logFile));
    QStringList keys;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList directives = lines[i] == u'0' ? QStringList {QStringLiteral("'fakevb: nooutput")}
                                                        : QStringList {QStringLiteral("'fakevb: lines ") + lines[i]};
        keys << f.tree.project(QStringLiteral("P%1").arg(i), ProjectTree::base(), directives);
    }

    CompileSession session(f.settings, keys, f.tempFiles);
    Record r;
    watch(session, r);
    QVERIFY(runToEnd(session, r));

    QCOMPARE(r.logFailures.size(), failures);
    // value(0) gives a null string when nothing was reported, so this line covers the rows with
    // and without a failure.
    QCOMPARE(session.logFailure(), r.logFailures.value(0));
    if (failures > 0)
        QVERIFY2(session.logFailure().contains(session.logPath()), qPrintable(session.logFailure()));
    // The projects are built all the same.
    QCOMPARE(session.run().resultCount(CompileResult::Built), int(keys.size()));
}

// The events show which projects got a turn, the states which way the session took to its end.
void TestCompileSession::stopsGoThroughTheirStates_data()
{
    QTest::addColumn<QString>("stop"); // "", "after current", "now", "now before start"
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("no stop") << "" << QStringList {"running", "idle"}
                             << QStringList {"start A", "end A", "start B", "end B"} << false;
    // A ends by itself and B never starts. The run still counts as stopped, because part of the
    // list was left out.
    QTest::newRow("after the current projects")
        << "after current" << QStringList {"running", "stopping after current", "idle"}
        << QStringList {"start A", "end A"} << true;
    // The events are the same as for a stop after the current projects; the states and A's message
    // tell the two apart.
    QTest::newRow("now") << "now" << QStringList {"running", "stopping now", "idle"} << QStringList {"start A", "end A"}
                         << true;
    // The session goes to its end without ever reporting "running", and no turn is started.
    QTest::newRow("now, before the start")
        << "now before start" << QStringList {"stopping now", "idle"} << QStringList {} << true;
}

// Issues the row's stop request at the right moment, waits for the end and then checks that a
// finished session ignores further requests.
void TestCompileSession::stopsGoThroughTheirStates()
{
    QFETCH(QString, stop);
    QFETCH(QStringList, states);
    QFETCH(QStringList, events);
    QFETCH(bool, stopped);

    Fixture f;
    // For "now" the compiler sleeps 30000, far beyond the 300 ms after which the stop is sent, so
    // it can only end by being ended. The other rows need just a short run.
    const QString a = f.tree.project(QStringLiteral("A"), ProjectTree::base(),
                                     {QStringLiteral("'fakevb: sleep %1").arg(stop == u"now" ? 30000 : 300)});
    const QString b = f.tree.project(QStringLiteral("B"));
    CompileSession session(f.settings, {a, b}, f.tempFiles);
    // Set before the run, and short, so that the row which ends a running compiler does not take
    // long.
    session.setGracePeriod(200);
    Record r;
    watch(session, r);
    // Acts on the first project only; in the row without a stop B gets its turn as well and must
    // not trigger anything.
    QObject::connect(&session, &CompileSession::turnStarted, &session, [&](int index) {
        if (index != 0)
            return;
        if (stop == u"after current")
            session.stopAfterCurrent();
        else if (stop == u"now")
            QTimer::singleShot(300, &session, [&session] { session.stopNow(); });
    });
    // This request comes before start(). The start that follows must still lead to finished,
    // otherwise runToEnd would wait in vain.
    if (stop == u"now before start")
        session.stopNow();
    QVERIFY(runToEnd(session, r));

    QCOMPARE(r.states, states);
    // Messages are left out of the comparison, since the rows are about which turns start and end,
    // not about what the compiler said.
    r.events.removeIf([](const QString &event) { return event.startsWith(QStringLiteral("message ")); });
    QCOMPARE(r.events, events);
    QCOMPARE(r.stopped, stopped);
    QCOMPARE(session.stopRequested(), !stop.isEmpty());
    QVERIFY(session.hasFinished());
    if (stop == u"now")
        QCOMPARE(r.finishedTurns.front().messages, QStringList {pinned::kCompilerEnded});
    // A finished session stays as it is.
    session.stopAfterCurrent();
    session.stopNow();
    session.start();
    // Lets the event loop run, so that a state change queued by one of the three calls above would
    // be recorded before the lists are compared again.
    QTest::qWait(50);
    QCOMPARE(r.states, states);
    QCOMPARE(session.state(), CompileSession::State::Idle);
    QCOMPARE(f.leftovers(), QStringList());
}

// Needs no display but does provide an application object, without which the timers and the
// waiting for signals would not work. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestCompileSession)
#include "tst_compilesession.moc"

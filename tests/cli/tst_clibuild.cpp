// --build with the stand-in compiler: which projects, their results, compilers
// that cannot start, parallel jobs, the exit code.
#include "CommandLineRuns.h"

// Runs --build from the command line on small project lists and checks the exit code, the printed
// blocks, the log and which projects stay marked. Each test makes its own Fixture, sets a
// compiler, writes projects and a list, then calls run; where blocks are expected, parseBuild
// splits the output into them. Log contents are compared with those blocks through logLinesOf, so
// the two outputs check each other. The expected exit code is 0 when every chosen project was
// built, 1 when one failed or its compiler did not start, and 2 when the compiler is refused
// beforehand.
class TestCliBuild : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with buildSelection by the _data suffix, so the two must be renamed
    // together.
    void buildSelection_data();
    void buildSelection();
    void buildReportsFailuresAndCrashes();
    void compilerThatCannotStart();
    void windowsCompilerWithoutWineIsRefused();
    void parallelBuildKeepsProjectsTogether();
    void everyProjectBuiltButOneFailedExitsOne();
};

void TestCliBuild::buildSelection_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("compiled"); // project names, in list order

    // Without options the selection equals --needed: Fresh sits between the two stale projects in
    // the list and must be left out.
    QTest::newRow("default") << QStringList {} << QStringList {"Stale1", "Stale2"};
    QTest::newRow("--needed") << QStringList {"--needed"} << QStringList {"Stale1", "Stale2"};
    QTest::newRow("--all") << QStringList {"--all"} << QStringList {"Stale1", "Fresh", "Stale2"};
    // The names are in list order here too, although three jobs may end in another order; the test
    // sorts both sides for this row.
    QTest::newRow("--all --jobs 3") << QStringList {"--all", "--jobs", "3"}
                                    << QStringList {"Stale1", "Fresh", "Stale2"};
}

// Runs once for each row of the table, with a new Fixture each time, so projects built for one row
// do not count as up to date in the next.
void TestCliBuild::buildSelection()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, compiled);

    Fixture f;
    f.useStandInCompiler();
    const QString list = f.listOf(QStringLiteral("a.bset"),
                                  {
                                      f.staleProject(QStringLiteral("Stale1")),
                                      f.freshProject(QStringLiteral("Fresh")),
                                      f.staleProject(QStringLiteral("Stale2"), {QStringLiteral("'fakevb: lines 2")}),
                                  });

    const Run r = f.run(QStringList {QStringLiteral("--build"), list} + options);
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 0);
    // No progress lines: stderr is no terminal here.
    QCOMPARE(r.err, QString());

    const BuildOutput out = parseBuild(r.out);
    QVERIFY2(out.wellFormed, qPrintable(r.out));
    QStringList expectedKeys;
    for (const QString &name : compiled)
        expectedKeys << f.key(name);
    QStringList keys = out.keys();
    // Only the --jobs row is sorted. The other rows keep their order, so a serial build that
    // printed projects out of list order would fail here.
    if (options.contains(QStringLiteral("--jobs"))) {
        // Parallel projects are printed in the order they end.
        keys.sort();
        expectedKeys.sort();
    }
    QCOMPARE(keys, expectedKeys);

    // Joined in printed order, not list order, so even with three jobs the log must follow the
    // blocks line by line.
    QStringList expectedLog;
    for (const Block &block : out.blocks) {
        QCOMPARE(block.result, pinned::kBuilt);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(block.time)
                    .hasMatch());
        QVERIFY(!block.messages.isEmpty());
        expectedLog << logLinesOf(block);
    }
    QCOMPARE(f.logLines(), expectedLog);
    // The count follows the row: 2 for the default selection, 3 with --all, where Fresh is
    // compiled as well.
    QCOMPARE(out.count(QStringLiteral("built")), QString::number(compiled.size()));
    QCOMPARE(out.count(QStringLiteral("failed")), QStringLiteral("0"));
    QCOMPARE(out.count(QStringLiteral("not started")), QStringLiteral("0"));
    QVERIFY(out.summary.contains(pinned::kRunComplete));
    QCOMPARE(out.stillMarked, QStringList());
    QCOMPARE(f.leftoverTempFiles(), QStringList());

    // The run re-evaluated the list: --status agrees that nothing is left.
    QCOMPARE(f.run({QStringLiteral("--status"), list}).exitCode, 0);
}

// Mixes one success, one compile error, one crash and one fresh project in a serial run, to show
// that a failure does not stop the projects after it.
void TestCliBuild::buildReportsFailuresAndCrashes()
{
    Fixture f;
    f.useStandInCompiler();
    const QString good = f.staleProject(QStringLiteral("Good"), {QStringLiteral("'fakevb: lines 3")});
    const QString bad = f.staleProject(QStringLiteral("Bad"), {QStringLiteral("'fakevb: fail")});
    const QString crash
        = f.staleProject(QStringLiteral("Crash"),
                         {QStringLiteral("'fakevb: say   before the crash  "), QStringLiteral("'fakevb: crash")});
    const QString fresh = f.freshProject(QStringLiteral("Fresh"));
    const QString list = f.listOf(QStringLiteral("a.bset"), {good, bad, fresh, crash});

    const Run r = f.run({QStringLiteral("--build"), list});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 1);

    const BuildOutput out = parseBuild(r.out);
    QVERIFY2(out.wellFormed, qPrintable(r.out));
    // Fresh stands between Bad and Crash in the list but gets no block, since the default
    // selection passes over it.
    QCOMPARE(out.keys(), (QStringList {good, bad, crash}));
    QCOMPARE(out.block(good)->result, pinned::kBuilt);
    QCOMPARE(out.block(bad)->result, pinned::kFailed);
    QCOMPARE(out.block(crash)->result, pinned::kFailed);

    // Trimmed of spaces, not of tabs; blank and space-only lines dropped.
    const QStringList goodMessages = out.block(good)->messages;
    // Three numbered messages plus the closing line that ends in "succeeded."
    QCOMPARE(goodMessages.size(), 4);
    QCOMPARE(goodMessages.mid(0, 3), (QStringList {"Message 1 of 3", "Message 2 of 3", "\tMessage 3 of 3"}));
    QVERIFY(goodMessages[3].endsWith(QStringLiteral("succeeded.")));
    const QStringList badMessages = out.block(bad)->messages;
    QCOMPARE(badMessages.size(), 2);
    QVERIFY(badMessages[0].startsWith(QStringLiteral("Compile error")));
    QVERIFY(badMessages[1].endsWith(QStringLiteral("failed.")));
    // Text written before the crash is kept, without its outer spaces, and no closing success or
    // failure line follows it.
    QCOMPARE(out.block(crash)->messages, QStringList {QStringLiteral("before the crash")});

    QStringList expectedLog;
    for (const Block &block : out.blocks)
        expectedLog << logLinesOf(block);
    QCOMPARE(f.logLines(), expectedLog);

    QCOMPARE(out.count(QStringLiteral("built")), QStringLiteral("1"));
    // A crash counts as failed, not as "not started", so Bad and Crash together give 2.
    QCOMPARE(out.count(QStringLiteral("failed")), QStringLiteral("2"));
    QCOMPARE(out.count(QStringLiteral("not started")), QStringLiteral("0"));
    QCOMPARE(out.count(QStringLiteral("skipped")), QStringLiteral("0"));
    // The same words as the window's final message.
    QVERIFY(out.summary.contains(pinned::runCompleteWithFailures(2)));
    // Good has lost its mark by being built, while both failures keep theirs and would be chosen
    // again.
    QCOMPARE(out.stillMarked, (QStringList {bad, crash}));
    QCOMPARE(f.leftoverTempFiles(), QStringList());
}

// The compiler setting names an existing file, so the run begins and the trouble shows up project
// by project: exit code 1 with a block for each, not the refusal with exit code 2.
void TestCliBuild::compilerThatCannotStart()
{
    Fixture f;
    // A file, so it passes as a configured compiler, but nothing that runs.
    const QString notAProgram = native(f.tree.write(QStringLiteral("notvb.exe"), {QStringLiteral("text")}));
    f.storeSetting(QStringLiteral("VBPath"), notAProgram);
    const QString a = f.staleProject(QStringLiteral("A"));
    const QString b = f.staleProject(QStringLiteral("B"));
    const QString list = f.listOf(QStringLiteral("a.bset"), {a, b});

    const Run r = f.run({QStringLiteral("--build"), list});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 1);
    const BuildOutput out = parseBuild(r.out);
    QVERIFY2(out.wellFormed, qPrintable(r.out));
    QCOMPARE(out.keys(), (QStringList {a, b}));
    for (const Block &block : out.blocks) {
        QCOMPARE(block.result, pinned::kNotStarted);
        QCOMPARE(block.messages, QStringList());
    }
    // Neither compiler started, so there must be no log file at all, not merely an empty one.
    QVERIFY(!QFile::exists(f.logFile()));
    QCOMPARE(out.count(QStringLiteral("built")), QStringLiteral("0"));
    QCOMPARE(out.count(QStringLiteral("not started")), QStringLiteral("2"));
    // The closing message counts projects that were not started as failures: none built and two
    // not started gives 2.
    QVERIFY(out.summary.contains(pinned::runCompleteWithFailures(2)));
    QCOMPARE(out.stillMarked, (QStringList {a, b}));
    QCOMPARE(f.leftoverTempFiles(), QStringList());
}

void TestCliBuild::windowsCompilerWithoutWineIsRefused()
{
#ifdef Q_OS_WIN
    QSKIP("Windows programs start without Wine here");
#endif
    Fixture f;
    // Wine is never reached, so any file that passes for a Windows program will do.
    QByteArray image(0x80, '\0');
    // The least that looks like a Windows program: "MZ" at the start, and at 0x3c the
    // little-endian offset of the PE signature. The stub is 0x80 bytes long, so the signature
    // appended next lands exactly at that offset.
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3c] = char(0x80);
    // The explicit length 4 keeps the two zero bytes; without it the literal would end after "PE".
    image += QByteArray("PE\0\0", 4) + QByteArray(64, '\0');
    const QString compiler = native(f.tree.writeBytes(QStringLiteral("prefix/drive_c/VB98/VB6.EXE"), image));
    f.storeSetting(QStringLiteral("Wine"), f.path(QStringLiteral("no-such-wine")));
    const QString list = f.listOf(QStringLiteral("a.bset"), {f.staleProject(QStringLiteral("A"))});

    // Refused like a missing compiler, before any project is tried.
    for (const QStringList &compilerFrom : {QStringList {QStringLiteral("--compiler"), compiler}, QStringList {}}) {
        // The first pass names the compiler with --compiler while VBPath is not yet stored; the
        // second drops the option and relies on the setting. Storing it earlier would blur which
        // source the first pass tests.
        if (compilerFrom.isEmpty())
            f.storeSetting(QStringLiteral("VBPath"), compiler);
        const Run r = f.run(QStringList {QStringLiteral("--build"), list} + compilerFrom);
        VERIFY_RAN(r);
        QCOMPARE(r.exitCode, 2);
        // Nothing goes to standard output; both the refused path and the Wine reason belong on
        // standard error.
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(pinned::kNoCompiler + u'(' + compiler + u')'), qPrintable(r.err));
        QVERIFY2(r.err.contains(pinned::kNoWine), qPrintable(r.err));
        QVERIFY(!QFile::exists(f.logFile()));
        QCOMPARE(f.leftoverTempFiles(), QStringList());
    }
}

// Builds the same eight projects serially and with four jobs, then compares the logs project by
// project.
void TestCliBuild::parallelBuildKeepsProjectsTogether()
{
    Fixture f;
    f.useStandInCompiler();
    QStringList keys;
    // The sleeps run 180, 120, 60, 0 and then repeat, so among P0 to P3 the last has the shortest
    // wait. The line counts run 4, 5, 6 and repeat.
    for (int i = 0; i < 8; ++i) {
        // Different lengths, so that parallel compilers end out of order.
        keys << f.staleProject(QStringLiteral("P%1").arg(i),
                               {QStringLiteral("'fakevb: sleep %1").arg((7 - i) % 4 * 60),
                                QStringLiteral("'fakevb: lines %1").arg(4 + i % 3)});
    }
    const QString list = f.listOf(QStringLiteral("a.bset"), keys);
    // Separate logs keep the two runs apart, so that they can be compared afterwards.
    const QString serialLog = f.path(QStringLiteral("serial"));
    const QString parallelLog = f.path(QStringLiteral("parallel"));

    const Run serial = f.run({QStringLiteral("--build"), list, QStringLiteral("--all")}, serialLog);
    // Needs --all, because the serial run has just built these projects and the default selection
    // would find nothing left to do.
    const Run parallel = f.run(
        {QStringLiteral("--build"), list, QStringLiteral("--all"), QStringLiteral("--jobs"), QStringLiteral("4")},
        parallelLog);
    VERIFY_RAN(serial);
    VERIFY_RAN(parallel);
    QCOMPARE(serial.exitCode, 0);
    QCOMPARE(parallel.exitCode, 0);

    // Each project's lines in one piece, and the same lines as one at a time.
    const auto byProject = [](const QStringList &lines, QMap<QString, QStringList> &groups) {
        QString current;
        for (const QString &line : lines) {
            // The project key is the text before the first comma of a log line.
            const QString key = line.section(u',', 0, 0);
            if (key != current) {
                // A key that returns after another project's lines means the output was
                // interleaved: A, A, B, A fails at the fourth line.
                if (groups.contains(key))
                    return false;
                current = key;
            }
            groups[key] << line;
        }
        return true;
    };
    QMap<QString, QStringList> serialGroups;
    QMap<QString, QStringList> parallelGroups;
    QVERIFY(byProject(f.logLines(serialLog), serialGroups));
    QVERIFY2(byProject(f.logLines(parallelLog), parallelGroups), qPrintable(f.logLines(parallelLog).join(u'\n')));
    // An empty log would pass the grouping, so the number of groups has to be checked as well.
    QCOMPARE(serialGroups.keys().size(), keys.size());
    // The maps ignore the order in which projects ended, but the order of lines within each
    // project still has to match.
    QCOMPARE(parallelGroups, serialGroups);

    // The printed blocks hold the same lines as the log, one block per project.
    const BuildOutput out = parseBuild(parallel.out);
    QVERIFY2(out.wellFormed, qPrintable(parallel.out));
    QStringList printed = out.keys();
    printed.sort();
    QStringList expected = keys;
    expected.sort();
    QCOMPARE(printed, expected);
    for (const Block &block : out.blocks)
        QCOMPARE(logLinesOf(block), parallelGroups.value(block.key));
    QCOMPARE(f.leftoverTempFiles(), QStringList());
}

// Separates the exit code from the marks: nothing is left marked, yet the failed compile must
// still give 1.
void TestCliBuild::everyProjectBuiltButOneFailedExitsOne()
{
    Fixture f;
    f.useStandInCompiler();
    // Fresh already, so the mark says nothing; the compile error must count.
    const QString broken = f.freshProject(QStringLiteral("Broken"));
    QFile project(broken);
    QVERIFY(project.open(QIODevice::Append));
    project.write("'fakevb: fail\r\n");
    // Close before setting the time, since the buffered write reaches the file here and would
    // change its time again.
    project.close();
    // Appending made the project file newer; putting the base time back keeps the project from
    // becoming stale through the edit.
    ProjectTree::setTime(broken, ProjectTree::base());
    const QString list = f.listOf(QStringLiteral("a.bset"), {broken});

    // A fresh project is compiled only with --all; the default selection would skip it and never
    // meet the error.
    const Run r = f.run({QStringLiteral("--build"), list, QStringLiteral("--all")});
    VERIFY_RAN(r);
    const BuildOutput out = parseBuild(r.out);
    QVERIFY2(out.wellFormed, qPrintable(r.out));
    QCOMPARE(out.stillMarked, QStringList());
    QCOMPARE(out.block(broken)->result, pinned::kFailed);
    QCOMPARE(r.exitCode, 1);
}

QTEST_GUILESS_MAIN(TestCliBuild)
#include "tst_clibuild.moc"

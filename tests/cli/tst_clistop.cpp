// A --build that has to end early: a hung compiler past the time limit,
// signals and console breaks, compile.log on a full disk.
#include "CommandLineRuns.h"

class TestCliStop : public QObject {
    Q_OBJECT

private slots:
    void timeLimitEndsAHungCompiler_data();
    void timeLimitEndsAHungCompiler();
    void signalEndsCompilersAndCleansUp_data();
    void signalEndsCompilersAndCleansUp();
    void consoleBreakEndsCompilersAndCleansUp();
    void logOnFullDiskEndsWithItsOwnStatus();
};

namespace {
// The limit holds for the next project too, which must still finish in time:
// a start of the stand-in under Wine can take seconds on a busy machine.
int timeLimit()
{
#ifdef Q_OS_WIN
    return 15;
#else
    return 1;
#endif
}
} // namespace

void TestCliStop::timeLimitEndsAHungCompiler_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("stored"); // "CompileTimeout"; -1 = none stored

    const QString limit = QString::number(timeLimit());
    QTest::newRow("--timeout") << QStringList {"--timeout", limit} << -1;
    QTest::newRow("stored setting") << QStringList {} << timeLimit();
    QTest::newRow("--timeout over the setting") << QStringList {"--timeout", limit} << 0;
}

void TestCliStop::timeLimitEndsAHungCompiler()
{
    QFETCH(QStringList, options);
    QFETCH(int, stored);

    Fixture f;
    f.useStandInCompiler();
    if (stored >= 0)
        f.storeSetting(QStringLiteral("CompileTimeout"), stored);
    const QString hung = f.staleProject(QStringLiteral("Hung"), {QStringLiteral("'fakevb: sleep 60000")});
    const QString next = f.staleProject(QStringLiteral("Next"));
    const QString list = f.listOf(QStringLiteral("a.bset"), {hung, next});

    const Run r = f.run(QStringList {QStringLiteral("--build"), list} + options);
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 1);
    const BuildOutput out = parseBuild(r.out);
    QVERIFY2(out.wellFormed, qPrintable(r.out));
    QCOMPARE(out.keys(), (QStringList {hung, next}));
    QCOMPARE(out.block(hung)->result, pinned::kTimedOut);
    QCOMPARE(out.block(hung)->messages,
             QStringList {QStringLiteral("%1秒以内に終わらなかったため、コンパイラを終了しました").arg(timeLimit())});
    QCOMPARE(out.block(next)->result, pinned::kBuilt);
    QCOMPARE(out.count(QStringLiteral("timed out")), QStringLiteral("1"));
    QCOMPARE(out.stillMarked, QStringList {hung});
    QCOMPARE(f.leftoverTempFiles(), QStringList());
}

void TestCliStop::signalEndsCompilersAndCleansUp_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("signal");

#ifdef Q_OS_UNIX
    for (const char *program : {VBFLEET_CLI_PATH, VBFLEET_PATH}) {
        const QString name = QFileInfo(QString::fromLocal8Bit(program)).fileName();
        QTest::newRow(qPrintable(name + QStringLiteral(" SIGINT"))) << QString::fromLocal8Bit(program) << SIGINT;
        QTest::newRow(qPrintable(name + QStringLiteral(" SIGTERM"))) << QString::fromLocal8Bit(program) << SIGTERM;
        QTest::newRow(qPrintable(name + QStringLiteral(" SIGHUP"))) << QString::fromLocal8Bit(program) << SIGHUP;
    }
#endif
}

void TestCliStop::signalEndsCompilersAndCleansUp()
{
#ifndef Q_OS_UNIX
    QSKIP("sends signals");
#else
    QFETCH(QString, program);
    QFETCH(int, signal);

    Fixture f;
    f.program = program;
    // A compiler that has begun its output file and left a process of its
    // own behind it, and would run for minutes: two at once, a third waiting.
    const QString compiler = f.tree.writeBytes(QStringLiteral("bin/vb6"),
                                               "#!/bin/sh\n"
                                               "echo \"Compiling $1\" > \"$4\"\n"
                                               "tail -f \"$4\" > /dev/null &\n"
                                               "wait\n");
    QVERIFY(QFile::setPermissions(compiler, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString a = f.staleProject(QStringLiteral("SlowA"));
    const QString b = f.staleProject(QStringLiteral("SlowB"));
    const QString c = f.staleProject(QStringLiteral("SlowC"));
    const QString list = f.listOf(QStringLiteral("a.bset"), {a, b, c});

    QProcess process;
    f.start(process,
            {QStringLiteral("--build"), list, QStringLiteral("--jobs"), QStringLiteral("2"),
             QStringLiteral("--compiler"), compiler});
    QVERIFY(process.waitForStarted());
    const auto cleanup = qScopeGuard([&] {
        for (const qint64 pid : processesMentioning(f.dir.path()))
            ::kill(pid_t(pid), SIGKILL);
    });
    // Each compiler and the process it left mention the output file.
    QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(f.tmpDir()).size(), 4, 30000);
    QCOMPARE(f.leftoverTempFiles().size(), 2);
    ::kill(pid_t(process.processId()), signal);
    const Run r = Fixture::finish(process);

    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 128 + signal);
    // Killed with their group; gone as soon as the system has reaped them.
    QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(f.tmpDir()), QList<qint64>(), 5000);
    QCOMPARE(f.leftoverTempFiles(), QStringList());
    checkStoppedSummary(r.out);
#endif
}

#ifdef Q_OS_WIN

namespace {
// How many processes run the program of this file name.
int processesNamed(const QString &fileName)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (QString::fromWCharArray(entry.szExeFile).compare(fileName, Qt::CaseInsensitive) == 0)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}
} // namespace
#endif

// Ctrl+Break in the console, what a batch file's user presses.

void TestCliStop::consoleBreakEndsCompilersAndCleansUp()
{
#ifndef Q_OS_WIN
    QSKIP("Windows console events");
#else
    Fixture f;
    // The stand-in under a name of its own, so that other runs' compilers
    // do not count.
    const QString name = QStringLiteral("slowvb-%1.exe").arg(QCoreApplication::applicationPid());
    const QString compiler = native(f.tree.path(QStringLiteral("bin/") + name));
    QDir().mkpath(QFileInfo(compiler).absolutePath());
    QVERIFY(QFile::copy(QStringLiteral(FAKEVB_PATH), compiler));
    const QStringList slow = {QStringLiteral("'fakevb: cmdline started.txt"), QStringLiteral("'fakevb: sleep 600000")};
    const QString a = f.staleProject(QStringLiteral("SlowA"), slow);
    const QString b = f.staleProject(QStringLiteral("SlowB"), slow);
    const QString c = f.staleProject(QStringLiteral("SlowC"), slow);
    const QString list = f.listOf(QStringLiteral("a.bset"), {a, b, c});

    // The program gets a console of its own, which this test then joins to
    // press Ctrl+C there; the test itself lets the event pass.
    QProcess process;
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NEW_CONSOLE; });
    f.start(process,
            {QStringLiteral("--build"), list, QStringLiteral("--jobs"), QStringLiteral("2"),
             QStringLiteral("--compiler"), compiler});
    QVERIFY(process.waitForStarted());
    const auto cleanup = qScopeGuard([&] {
        process.kill();
        FreeConsole();
        SetConsoleCtrlHandler(nullptr, FALSE);
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(f.tree.path(QStringLiteral("SlowA/started.txt")))
                                 && QFileInfo::exists(f.tree.path(QStringLiteral("SlowB/started.txt"))),
                             60000);
    QCOMPARE(processesNamed(name), 2);
    FreeConsole();
    QVERIFY(AttachConsole(DWORD(process.processId())));
    QVERIFY(SetConsoleCtrlHandler(nullptr, TRUE));
    QVERIFY(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    const Run r = Fixture::finish(process);

    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 128 + 2);
    QTRY_COMPARE_WITH_TIMEOUT(processesNamed(name), 0, 10000);
    QCOMPARE(f.leftoverTempFiles(), QStringList());
    checkStoppedSummary(r.out);
#endif
}

void TestCliStop::logOnFullDiskEndsWithItsOwnStatus()
{
    TinyDisk disk(64 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    Fixture f;
    f.useStandInCompiler();
    const QString a = f.staleProject(QStringLiteral("App"), {QStringLiteral("'fakevb: lines 200")});
    const QString list = f.listOf(QStringLiteral("a.bset"), {a});
    QVERIFY(disk.fill() > 0);

    const Run r = f.run({QStringLiteral("--build"), list}, disk.path());
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains(pinned::kLogNotWritten), qPrintable(r.err));
    // The build itself went through and is reported.
    const BuildOutput out = parseBuild(r.out);
    QVERIFY2(out.wellFormed, qPrintable(r.out));
    QCOMPARE(out.count(QStringLiteral("built")), QStringLiteral("1"));
    QCOMPARE(f.logLines(disk.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestCliStop)
#include "tst_clistop.moc"

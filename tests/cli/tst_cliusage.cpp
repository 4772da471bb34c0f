// How the command line is called: batch detection, help, version, usage errors,
// options in any order, the window program answering the same.
#include "CommandLineRuns.h"

class TestCliUsage : public QObject {
    Q_OBJECT

private slots:
    void batchDetector_data();
    void batchDetector();
    void helpAndVersion_data();
    void helpAndVersion();
    void usageErrors_data();
    void usageErrors();
    void optionsInAnyOrder_data();
    void optionsInAnyOrder();
    void windowProgramAnswersTheSame_data();
    void windowProgramAnswersTheSame();
};

void TestCliUsage::batchDetector_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("batch");

    QTest::newRow("no arguments") << QStringList {} << false;
    QTest::newRow("a list for the window") << QStringList {"a.bset"} << false;
    QTest::newRow("a list and an option-like word") << QStringList {"a.bset", "--x"} << false;
    QTest::newRow("option after the list") << QStringList {"a.bset", "--status", "b.bset"} << false;
    QTest::newRow("an option of the mode, not first") << QStringList {"--json"} << false;
    QTest::newRow("other spelling") << QStringList {"--Status", "a.bset"} << false;
    QTest::newRow("value glued on") << QStringList {"--status=a.bset"} << false;
    QTest::newRow("--status") << QStringList {"--status", "a.bset"} << true;
    QTest::newRow("--build") << QStringList {"--build", "a.bset", "--all"} << true;
    QTest::newRow("--help") << QStringList {"--help"} << true;
    QTest::newRow("-h") << QStringList {"-h"} << true;
    QTest::newRow("--version") << QStringList {"--version"} << true;
    QTest::newRow("-v") << QStringList {"-v"} << true;
}

void TestCliUsage::batchDetector()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, batch);

    QByteArrayList bytes {"vbfleet"};
    for (const QString &a : arguments)
        bytes << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    QCOMPARE(vbfleet::isBatchCommandLine(int(bytes.size()), argv.data()), batch);
}

void TestCliUsage::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected"); // a text that stdout must contain

    QTest::newRow("--help") << "--help"
                            << "--timeout <SECONDS>";
    QTest::newRow("-h") << "-h"
                        << "--status";
    QTest::newRow("--version") << "--version"
                               << "vbfleet " VBFLEET_VERSION "\n";
    QTest::newRow("-v") << "-v"
                        << "vbfleet " VBFLEET_VERSION "\n";
}

void TestCliUsage::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);

    Fixture f;
    const Run r = f.run({option});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(expected), qPrintable(r.out));
}

void TestCliUsage::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments"); // {list} and {dir} are filled in
    QTest::addColumn<bool>("compilerStored");

    const QString list = QStringLiteral("{list}");
    QTest::newRow("status: no such list") << QStringList {"--status", "{dir}/nope.bset"} << true;
    QTest::newRow("status: list is a folder") << QStringList {"--status", "{dir}"} << true;
    QTest::newRow("status: list unreadable") << QStringList {"--status", "{unreadable}"} << true;
    QTest::newRow("status: no list given") << QStringList {"--status"} << true;
    QTest::newRow("status: two lists") << QStringList {"--status", list, "--status", list} << true;
    QTest::newRow("status: build option") << QStringList {"--status", list, "--jobs", "2"} << true;
    QTest::newRow("status: unknown option") << QStringList {"--status", list, "--frobnicate"} << true;
    QTest::newRow("status: extra argument") << QStringList {"--status", list, "extra"} << true;
    QTest::newRow("both modes") << QStringList {"--status", list, "--build", list} << true;
    QTest::newRow("build: no such list") << QStringList {"--build", "{dir}/nope.bset"} << true;
    QTest::newRow("build: no compiler stored") << QStringList {"--build", list} << false;
    QTest::newRow("build: compiler missing") << QStringList {"--build", list, "--compiler", "{dir}/novb.exe"} << true;
    QTest::newRow("build: compiler is a folder") << QStringList {"--build", list, "--compiler", "{dir}"} << true;
    QTest::newRow("build: jobs zero") << QStringList {"--build", list, "--jobs", "0"} << true;
    QTest::newRow("build: jobs no number") << QStringList {"--build", list, "--jobs", "many"} << true;
    QTest::newRow("build: timeout negative") << QStringList {"--build", list, "--timeout", "-1"} << true;
    QTest::newRow("build: timeout no number") << QStringList {"--build", list, "--timeout", "1h"} << true;
    QTest::newRow("status: timeout") << QStringList {"--status", list, "--timeout", "5"} << true;
    QTest::newRow("build: no list given") << QStringList {"--build", "--all"} << true;
    QTest::newRow("build: all and needed") << QStringList {"--build", list, "--all", "--needed"} << true;
    QTest::newRow("build: json") << QStringList {"--build", list, "--json"} << true;
    QTest::newRow("build: why") << QStringList {"--build", list, "--why"} << true;
    QTest::newRow("build: references both ways")
        << QStringList {"--build", list, "--references", "--no-references"} << true;
    QTest::newRow("status: define") << QStringList {"--status", list, "--define", "A=1"} << true;
    QTest::newRow("order: outdir") << QStringList {"--order", list, "--outdir", "{dir}"} << true;
    QTest::newRow("build: define not a number") << QStringList {"--build", list, "--define", "DEBUG=yes"} << true;
    QTest::newRow("build: define without a name") << QStringList {"--build", list, "--define", "=1"} << true;
    QTest::newRow("build: outdir missing") << QStringList {"--build", list, "--outdir", "{dir}/nowhere"} << true;
    QTest::newRow("order: json") << QStringList {"--order", list, "--json"} << true;
    QTest::newRow("order and status") << QStringList {"--order", list, "--status"} << true;
}

void TestCliUsage::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, compilerStored);

    Fixture f;
    if (compilerStored)
        f.useStandInCompiler();
    const QString project = f.staleProject(QStringLiteral("App"));
    const QString list = f.listOf(QStringLiteral("ok.bset"), {project});
    if (arguments.contains(QStringLiteral("{unreadable}"))) {
        const QString locked = f.writeList(QStringLiteral("locked.bset"), {project + QStringLiteral("=App")});
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        if (QFile file(locked); file.open(QIODevice::ReadOnly))
            QSKIP("files stay readable for this user");
        arguments.replaceInStrings(QStringLiteral("{unreadable}"), locked);
    }
    for (QString &a : arguments) {
        a.replace(QStringLiteral("{list}"), list);
        a.replace(QStringLiteral("{dir}"), native(f.dir.path()));
    }

    const Run r = f.run(arguments);
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(!r.err.isEmpty());
    QCOMPARE(r.out, QString());
    // Nothing was compiled.
    QVERIFY(!QFile::exists(f.tree.path(QStringLiteral("App/bin/App.exe"))));
    QVERIFY(!QFile::exists(f.logFile()));
}

void TestCliUsage::optionsInAnyOrder_data()
{
    QTest::addColumn<QStringList>("arguments"); // {list} is filled in

    QTest::newRow("mode, list, option") << QStringList {"--status", "{list}", "--json"};
    QTest::newRow("mode, option, list") << QStringList {"--status", "--json", "{list}"};
    QTest::newRow("option, mode, list") << QStringList {"--json", "--status", "{list}"};
    QTest::newRow("list first") << QStringList {"{list}", "--json", "--status"};
    QTest::newRow("value glued on") << QStringList {"--status={list}", "--json"};
}

void TestCliUsage::optionsInAnyOrder()
{
    QFETCH(QStringList, arguments);

    Fixture f;
    const QString list = f.listOf(QStringLiteral("a.bset"), {f.staleProject(QStringLiteral("App"))});
    arguments.replaceInStrings(QStringLiteral("{list}"), list);

    const Run r = f.run(arguments);
    VERIFY_RAN(r);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 1);
    const QJsonArray entries = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].toObject().value(QStringLiteral("key")).toString(), f.key(QStringLiteral("App")));
}

void TestCliUsage::windowProgramAnswersTheSame_data()
{
    QTest::addColumn<QStringList>("arguments"); // {list} is filled in

    QTest::newRow("--status") << QStringList {"--status", "{list}"};
    QTest::newRow("--status, options later") << QStringList {"--status", "--json", "{list}"};
    QTest::newRow("--build") << QStringList {"--build", "{list}", "--all"};
    QTest::newRow("--version") << QStringList {"--version"};
    QTest::newRow("usage error") << QStringList {"--build", "{list}", "--jobs", "0"};
}

void TestCliUsage::windowProgramAnswersTheSame()
{
    QFETCH(QStringList, arguments);

    QList<Run> runs;
    for (const char *program : {VBFLEET_CLI_PATH, VBFLEET_PATH}) {
        Fixture f;
        f.useStandInCompiler();
        f.program = QString::fromUtf8(program);
        f.staleProject(QStringLiteral("App"), {QStringLiteral("'fakevb: lines 2")});
        // The same paths in both runs, so that the outputs compare.
        const QString list = f.listOf(QStringLiteral("a.bset"), {QStringLiteral("App/App.vbp")});
        QStringList args = arguments;
        args.replaceInStrings(QStringLiteral("{list}"), list);
        runs.append(f.run(args));
        VERIFY_RAN(runs.last());
        // The relative key names the project beside the list, in this run's folder.
        const QString folder = f.path(QString());
        runs.last().out.replace(folder, QStringLiteral("{dir}"));
        // On Windows also as JSON writes it (backslashes doubled), and with
        // "/" where a path was cleaned.
        runs.last().out.replace(QString(folder).replace(u'\\', QStringLiteral("\\\\")), QStringLiteral("{dir}"));
        runs.last().out.replace(QDir::fromNativeSeparators(folder), QStringLiteral("{dir}"));
    }
    QCOMPARE(runs[1].exitCode, runs[0].exitCode);
    // Header rows carry the time of each turn; the rest must match.
    const QRegularExpression time(QStringLiteral("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    QCOMPARE(QString(runs[1].out).replace(time, QStringLiteral("T")),
             QString(runs[0].out).replace(time, QStringLiteral("T")));
    QCOMPARE(runs[1].err.isEmpty(), runs[0].err.isEmpty());
}

QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_cliusage.moc"

// The command-line mode, run as the real program on generated project trees
// with the stand-in compiler.
#include "PinnedTexts.h"
#include "Processes.h"
#include "ProjectTree.h"
#include "TinyDisk.h"

#include "cli/CommandLineMode.h"
#include "text/CodePage.h"
#include "services/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#include <tlhelp32.h>
#endif

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString timeText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct Run {
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// One project's part of a build's output: its header and its messages.
struct Block {
    QString key;
    QString time;
    QString result;
    QStringList messages;
};

struct BuildOutput {
    QList<Block> blocks;
    QStringList summary; // the lines after the blank line
    QStringList stillMarked; // keys of the summary's "要" lines
    bool wellFormed = true;

    const Block *block(const QString &key) const
    {
        for (const Block &b : blocks) {
            if (b.key == key)
                return &b;
        }
        return nullptr;
    }
    QStringList keys() const
    {
        QStringList result;
        for (const Block &b : blocks)
            result << b.key;
        return result;
    }
    QString count(const QString &label) const
    {
        for (const QString &line : summary) {
            if (line.startsWith(label + u'\t'))
                return line.mid(label.size() + 1);
        }
        return QString();
    }
};

BuildOutput parseBuild(const QString &out)
{
    BuildOutput result;
    bool inSummary = false;
    for (const QString &line : splitLines(out)) {
        if (inSummary) {
            result.summary << line;
            if (line.startsWith(pinned::kMarked + u'\t'))
                result.stillMarked << line.mid(2);
        } else if (line.isEmpty()) {
            inSummary = true;
        } else if (line.startsWith(QStringLiteral("\t\t"))) {
            if (result.blocks.isEmpty())
                result.wellFormed = false;
            else
                result.blocks.last().messages << line.mid(2);
        } else {
            const QStringList fields = line.split(u'\t');
            if (fields.size() != 3)
                result.wellFormed = false;
            else
                result.blocks.append({fields[0], fields[1], fields[2], {}});
        }
    }
    if (!inSummary)
        result.wellFormed = false;
    return result;
}

// A build of three slow projects ended from outside still prints its
// summary: nothing was built, one project never started.
void checkStoppedSummary(const QString &out)
{
    const BuildOutput build = parseBuild(out);
    QVERIFY2(build.wellFormed, qPrintable(out));
    QCOMPARE(build.count(QStringLiteral("built")), QStringLiteral("0"));
    QCOMPARE(build.count(QStringLiteral("skipped")), QStringLiteral("1"));
    QVERIFY(build.summary.contains(pinned::kRunStopped));
    QCOMPARE(build.stillMarked.size(), 3);
}

// A temporary folder with the program's settings, log folder and
// temporary folder, and project trees in it.
class Fixture {
public:
    Fixture()
        : tree(dir.path())
    {
        QDir().mkpath(tmpDir());
    }

    QString path(const QString &relative) const { return native(dir.filePath(relative)); }
    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }
    QString logDir() const { return dir.filePath(QStringLiteral("log")); }
    QString tmpDir() const { return dir.filePath(QStringLiteral("tmp")); }
    QString logFile(const QString &folder = QString()) const
    {
        return QDir(folder.isEmpty() ? logDir() : folder).filePath(QStringLiteral("compile.log"));
    }

    void storeSetting(const QString &key, const QVariant &value)
    {
        vbfleet::SettingsStore store(settingsFile());
        store.setSection(QStringLiteral("vbfleet"));
        store.write(key, value);
        store.sync();
    }
    void useStandInCompiler() { storeSetting(QStringLiteral("VBPath"), QStringLiteral(FAKEVB_PATH)); }

    // The project file of a tree project, as a list key.
    QString key(const QString &name) const { return native(tree.path(name + u'/' + name + QStringLiteral(".vbp"))); }

    // A project that needs compiling: it has never been built.
    QString staleProject(const QString &name, const QStringList &directives = {})
    {
        tree.project(name, ProjectTree::base(), directives);
        return key(name);
    }
    // A project whose executable is newer than it and its sources.
    QString freshProject(const QString &name)
    {
        tree.project(name, ProjectTree::base());
        tree.executable(name, ProjectTree::base() + 120);
        return key(name);
    }

    // A compile list of key=text lines, CR LF, in UTF-8 like the test's locale.
    QString writeList(const QString &name, const QStringList &lines) { return native(tree.write(name, lines)); }
    QString listOf(const QString &name, const QStringList &keys)
    {
        QStringList lines;
        for (const QString &k : keys)
            lines << k + u'=' + QFileInfo(k).fileName();
        return writeList(name, lines);
    }

    Run run(const QStringList &arguments, const QString &logFolder = QString())
    {
        QProcess process;
        start(process, arguments, logFolder);
        return finish(process);
    }

    void start(QProcess &process, const QStringList &arguments, const QString &logFolder = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VBFLEET_SETTINGS"), settingsFile());
        env.insert(QStringLiteral("VBFLEET_LOG_DIR"), logFolder.isEmpty() ? logDir() : logFolder);
        // Where the compiler's output files go, so that leftovers can be seen.
        env.insert(QStringLiteral("TMPDIR"), tmpDir());
        env.insert(QStringLiteral("TMP"), tmpDir());
        env.insert(QStringLiteral("TEMP"), tmpDir());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(program, arguments);
    }

    static Run finish(QProcess &process)
    {
        Run result;
        // A guard against a hung program, not a measurement.
        result.finished = process.waitForFinished(120000);
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
        }
        result.exitStatus = process.exitStatus();
        result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
#ifdef Q_OS_WIN
        // Text lines on Windows end in CR LF.
        result.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        result.err.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
        return result;
    }

    QStringList logLines(const QString &folder = QString()) const
    {
        QFile file(logFile(folder));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QStringList leftoverTempFiles() const { return QDir(tmpDir()).entryList(QDir::Files); }

    QTemporaryDir dir;
    ProjectTree tree;
    // The console program; the window's program answers the same options.
    QString program = QStringLiteral(VBFLEET_CLI_PATH);
};

// The "project path,message" lines that a block stands for in compile.log.
QStringList logLinesOf(const Block &block)
{
    QStringList lines;
    for (const QString &message : block.messages)
        lines << block.key + u',' + message;
    return lines;
}

#define VERIFY_RAN(run)                                                                                                \
    do {                                                                                                               \
        QVERIFY2((run).finished, "vbfleet did not end");                                                               \
        QCOMPARE((run).exitStatus, QProcess::NormalExit);                                                              \
    } while (false)

} // namespace

class TestCli : public QObject {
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

    void statusColumns_data();
    void statusColumns();
    void statusFollowsTheListFile();
    void jsonMatchesTable();
    void statusTellsWhy();
    void statusWithReferences();
    void orderPutsReferencedProjectsFirst();
    void orderReportsACycle();
    void groupFileStandsForItsProjects();
    void configuredCodePage();
    void listThatCannotBeReadOrDecodedIsReported_data();
    void listThatCannotBeReadOrDecodedIsReported();

    void buildSelection_data();
    void buildSelection();
    void buildReportsFailuresAndCrashes();
    void compilerThatCannotStart();
    void windowsCompilerWithoutWineIsRefused();
    void parallelBuildKeepsProjectsTogether();
    void timeLimitEndsAHungCompiler_data();
    void timeLimitEndsAHungCompiler();
    void everyProjectBuiltButOneFailedExitsOne();
    void signalEndsCompilersAndCleansUp_data();
    void signalEndsCompilersAndCleansUp();
    void consoleBreakEndsCompilersAndCleansUp();
    void logOnFullDiskEndsWithItsOwnStatus();
};

// ---------------------------------------------------------------- command line

void TestCli::batchDetector_data()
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

void TestCli::batchDetector()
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

void TestCli::helpAndVersion_data()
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

void TestCli::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);

    Fixture f;
    const Run r = f.run({option});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(expected), qPrintable(r.out));
}

void TestCli::usageErrors_data()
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
    QTest::newRow("build: references") << QStringList {"--build", list, "--references"} << true;
    QTest::newRow("order: json") << QStringList {"--order", list, "--json"} << true;
    QTest::newRow("order and status") << QStringList {"--order", list, "--status"} << true;
}

void TestCli::usageErrors()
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

void TestCli::optionsInAnyOrder_data()
{
    QTest::addColumn<QStringList>("arguments"); // {list} is filled in

    QTest::newRow("mode, list, option") << QStringList {"--status", "{list}", "--json"};
    QTest::newRow("mode, option, list") << QStringList {"--status", "--json", "{list}"};
    QTest::newRow("option, mode, list") << QStringList {"--json", "--status", "{list}"};
    QTest::newRow("list first") << QStringList {"{list}", "--json", "--status"};
    QTest::newRow("value glued on") << QStringList {"--status={list}", "--json"};
}

void TestCli::optionsInAnyOrder()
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

void TestCli::windowProgramAnswersTheSame_data()
{
    QTest::addColumn<QStringList>("arguments"); // {list} is filled in

    QTest::newRow("--status") << QStringList {"--status", "{list}"};
    QTest::newRow("--status, options later") << QStringList {"--status", "--json", "{list}"};
    QTest::newRow("--build") << QStringList {"--build", "{list}", "--all"};
    QTest::newRow("--version") << QStringList {"--version"};
    QTest::newRow("usage error") << QStringList {"--build", "{list}", "--jobs", "0"};
}

void TestCli::windowProgramAnswersTheSame()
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

// ---------------------------------------------------------------- --status

void TestCli::statusColumns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("up to date") << "fresh"
                                << ""
                                << "Present" << 0;
    QTest::newRow("never built") << "stale"
                                 << pinned::kMarked
                                 << "NeedsCompile" << 1;
    QTest::newRow("source newer than executable") << "newer source"
                                                  << pinned::kMarked
                                                  << "NeedsCompile" << 1;
    QTest::newRow("project file missing") << "missing"
                                          << ""
                                          << "Missing" << 0;
}

void TestCli::statusColumns()
{
    QFETCH(QString, kind);
    QFETCH(QString, mark);
    QFETCH(QString, icon);
    QFETCH(int, exitCode);

    Fixture f;
    const qint64 base = ProjectTree::base();
    const QString name = QStringLiteral("App");
    const QString key = f.key(name);
    QString exeTime;
    if (kind != u"missing")
        f.tree.project(name, base);
    if (kind == u"fresh" || kind == u"newer source") {
        f.tree.executable(name, base + 120);
        exeTime = timeText(base + 120);
    }
    if (kind == u"newer source")
        ProjectTree::setTime(f.tree.path(QStringLiteral("App/frmMain.frm")), base + 121);
    const QString list = f.writeList(QStringLiteral("a.bset"), {key + QStringLiteral("=Shown name")});

    const Run r = f.run({QStringLiteral("--status"), list});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.err, QString());

    QStringList expected = {key, QStringLiteral("Shown name"), mark};
    if (kind == u"missing")
        expected << QString() << QString() << QString() << QString();
    else
        expected << native(f.tree.path(name)) << timeText(base) << native(QStringLiteral("bin/App.exe")) << exeTime;
    expected << icon;
    QCOMPARE(splitLines(r.out), QStringList {expected.join(u'\t')});
}

void TestCli::statusFollowsTheListFile()
{
    Fixture f;
    const QString a = f.freshProject(QStringLiteral("A"));
    const QString b = f.staleProject(QStringLiteral("B"));
    const QString list = f.writeList(QStringLiteral("a.bset"),
                                     {
                                         b + QStringLiteral("=first B"),
                                         QString(),
                                         QStringLiteral("a line without the sign"),
                                         a + QStringLiteral("=a=b"),
                                         b + QStringLiteral("=second B"),
                                         QStringLiteral("=no key"),
                                     });

    const Run r = f.run({QStringLiteral("--status"), list});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 1);
    const QStringList lines = splitLines(r.out);
    QCOMPARE(lines.size(), 2);
    // List order, the first line of a repeated key gives the name, and the
    // text runs to the end of the line.
    QCOMPARE(lines[0].split(u'\t').mid(0, 3), (QStringList {b, QStringLiteral("first B"), pinned::kMarked}));
    QCOMPARE(lines[1].split(u'\t').mid(0, 3), (QStringList {a, QStringLiteral("a=b"), QString()}));
}

void TestCli::jsonMatchesTable()
{
    Fixture f;
    const QString list = f.listOf(QStringLiteral("a.bset"),
                                  {
                                      f.freshProject(QStringLiteral("Fresh")),
                                      f.staleProject(QStringLiteral("Stale")),
                                      f.key(QStringLiteral("Gone")),
                                  });

    const Run table = f.run({QStringLiteral("--status"), list});
    const Run json = f.run({QStringLiteral("--status"), list, QStringLiteral("--json")});
    VERIFY_RAN(table);
    VERIFY_RAN(json);
    QCOMPARE(json.exitCode, table.exitCode);
    QCOMPARE(json.exitCode, 1);

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(doc.isArray());
    const QJsonArray entries = doc.array();
    const QStringList rows = splitLines(table.out);
    QCOMPARE(entries.size(), rows.size());
    QCOMPARE(rows.size(), 3);

    const QStringList fields = {"key", "name", "mark", "folder", "projectTime", "executable", "executableTime", "icon"};
    QStringList sortedFields = fields + QStringList {"reason"};
    sortedFields.sort();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QVERIFY(entries[i].isObject());
        const QJsonObject entry = entries[i].toObject();
        QStringList keys = entry.keys();
        keys.sort();
        QCOMPARE(keys, sortedFields);
        QStringList values;
        for (const QString &field : fields) {
            QVERIFY2(entry[field].isString(), qPrintable(field));
            values << entry[field].toString();
        }
        QCOMPARE(values.join(u'\t'), rows[i]);
    }
}

// Each kind of reason, from the table's --why field and from --json; of two
// newer files --json names the one the evaluation met first, --why the newest.
void TestCli::statusTellsWhy()
{
    Fixture f;
    const qint64 base = ProjectTree::base();
    const QString fresh = f.freshProject(QStringLiteral("Fresh"));
    const QString noExe = f.staleProject(QStringLiteral("NoExe"));
    f.tree.project(QStringLiteral("Newer"), base + 180);
    f.tree.executable(QStringLiteral("Newer"), base + 60);
    f.tree.project(QStringLiteral("Sources"), base);
    f.tree.executable(QStringLiteral("Sources"), base + 60);
    ProjectTree::setTime(f.tree.path(QStringLiteral("Sources/modMain.bas")), base + 70);
    ProjectTree::setTime(f.tree.path(QStringLiteral("Sources/clsWork.cls")), base + 90);
    const QString list = f.listOf(QStringLiteral("a.bset"),
                                  {fresh, noExe, f.key(QStringLiteral("Newer")), f.key(QStringLiteral("Sources"))});

    const Run table = f.run({QStringLiteral("--status"), QStringLiteral("--why"), list});
    VERIFY_RAN(table);
    QCOMPARE(table.exitCode, 1);
    QStringList why;
    for (const QString &row : splitLines(table.out)) {
        const QStringList fields = row.split(u'\t');
        QCOMPARE(fields.size(), 9);
        why << fields[8];
    }
    QCOMPARE(why, (QStringList {QString(),
                                pinned::kExecutableNotFound
                                    .arg(QDir::toNativeSeparators(QStringLiteral("bin/NoExe.exe"))),
                                QStringLiteral("Newer.vbp (%1) が実行ファイルより新しい").arg(timeText(base + 180)),
                                QStringLiteral("clsWork.cls (%1) が実行ファイルより新しい").arg(timeText(base + 90))}));

    const QJsonValue null(QJsonValue::Null);
    const auto reasons = [&](const QStringList &arguments) {
        const Run json = f.run(arguments);
        QList<QJsonValue> result;
        for (const QJsonValue &entry : QJsonDocument::fromJson(json.out.toUtf8()).array())
            result << entry.toObject().value(QStringLiteral("reason"));
        return result;
    };
    const auto reason = [](const char *kind, const QJsonValue &path, const QJsonValue &time) {
        return QJsonValue(QJsonObject {{"kind", kind}, {"path", path}, {"time", time}});
    };
    const QJsonValue noExeReason
        = reason("missing-exe", QDir::cleanPath(f.tree.path(QStringLiteral("NoExe/bin/NoExe.exe"))), null);
    // The project file as the list names it.
    const QJsonValue newerReason = reason("project-newer", f.key(QStringLiteral("Newer")), timeText(base + 180));
    QCOMPARE(reasons({QStringLiteral("--status"), QStringLiteral("--json"), list}),
             (QList<QJsonValue> {
                 null, noExeReason, newerReason,
                 reason("source-newer", f.tree.path(QStringLiteral("Sources/modMain.bas")), timeText(base + 70))}));
    QCOMPARE(reasons({QStringLiteral("--status"), QStringLiteral("--json"), QStringLiteral("--why"), list}),
             (QList<QJsonValue> {
                 null, noExeReason, newerReason,
                 reason("source-newer", f.tree.path(QStringLiteral("Sources/clsWork.cls")), timeText(base + 90))}));
}

namespace {
// A library, a control that uses it and an application that uses both, as
// project files from Windows write them; listed users first.
QStringList writeShop(Fixture &f, qint64 dllAt)
{
    const qint64 base = ProjectTree::base();
    const QString reference
        = QStringLiteral("Reference=*\\G{11111111-0000-0000-0000-000000000001}#1.0#0#..\\BIN\\Comun.dll#Comun");
    f.tree.write(QStringLiteral("App/App.vbp"),
                 {QStringLiteral("Type=Exe"), reference,
                  QStringLiteral("Object={22222222-0000-0000-0000-000000000002}#1.0#0; Rejilla.ocx"),
                  QStringLiteral("ExeName32=\"App.exe\""), QStringLiteral("Path32=\"..\\bin\"")},
                 base);
    f.tree.write(QStringLiteral("Rejilla/Rejilla.vbp"),
                 {QStringLiteral("Type=Control"), reference, QStringLiteral("ExeName32=\"Rejilla.ocx\""),
                  QStringLiteral("Path32=\"..\\bin\"")},
                 base);
    f.tree.write(QStringLiteral("Comun/Comun.vbp"),
                 {QStringLiteral("Type=OleDll"), QStringLiteral("ExeName32=\"Comun.dll\""),
                  QStringLiteral("Path32=\"..\\bin\"")},
                 base);
    f.tree.write(QStringLiteral("bin/App.exe"), {QStringLiteral("x")}, base + 10);
    f.tree.write(QStringLiteral("bin/Rejilla.ocx"), {QStringLiteral("x")}, base + 10);
    f.tree.write(QStringLiteral("bin/Comun.dll"), {QStringLiteral("x")}, base + dllAt);
    return {f.key(QStringLiteral("App")), f.key(QStringLiteral("Rejilla")), f.key(QStringLiteral("Comun"))};
}
} // namespace

void TestCli::statusWithReferences()
{
    Fixture f;
    const QString list = f.listOf(QStringLiteral("a.bset"), writeShop(f, 20));

    const Run plain = f.run({QStringLiteral("--status"), list});
    VERIFY_RAN(plain);
    QCOMPARE(plain.exitCode, 0);
    const Run checked
        = f.run({QStringLiteral("--status"), QStringLiteral("--references"), QStringLiteral("--why"), list});
    VERIFY_RAN(checked);
    QCOMPARE(checked.exitCode, 1);
    QStringList marks, why;
    for (const QString &row : splitLines(checked.out)) {
        marks << row.section(u'\t', 2, 2);
        why << row.section(u'\t', 8, 8);
    }
    // The newer library marks both of its users, the library itself stays.
    QCOMPARE(marks, (QStringList {pinned::kMarked, pinned::kMarked, ""}));
    QCOMPARE(why[0], pinned::kNewerThanExecutable
                 .arg(QDir::toNativeSeparators(QStringLiteral("../BIN/Comun.dll")), timeText(ProjectTree::base() + 20)));
}

void TestCli::orderPutsReferencedProjectsFirst()
{
    Fixture f;
    const QStringList keys = writeShop(f, 5);
    const Run r = f.run({QStringLiteral("--order"), f.listOf(QStringLiteral("a.bset"), keys)});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(splitLines(r.out), (QStringList {keys[2], keys[1], keys[0]}));
    QCOMPARE(r.err, QString());
}

void TestCli::orderReportsACycle()
{
    Fixture f;
    const QStringList keys = writeShop(f, 5);
    // The library now uses the application: a cycle of all three.
    f.tree.write(QStringLiteral("Comun/Comun.vbp"),
                 {QStringLiteral("Type=OleDll"),
                  QStringLiteral("Reference=*\\G{33333333-0000-0000-0000-000000000003}#1.0#0#..\\bin\\App.exe#App"),
                  QStringLiteral("ExeName32=\"Comun.dll\""), QStringLiteral("Path32=\"..\\bin\"")});
    const QString free = f.freshProject(QStringLiteral("Suelto"));
    const Run r = f.run({QStringLiteral("--order"), f.listOf(QStringLiteral("a.bset"), keys + QStringList {free})});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.out, QString());
    for (const QString &key : keys)
        QVERIFY2(r.err.contains(key), qPrintable(r.err));
    QVERIFY(!r.err.contains(free));
}

void TestCli::groupFileStandsForItsProjects()
{
    // A group as the IDE writes it, naming its projects in another letter
    // case than the disk has them: the entries are its projects, not its lines.
    Fixture f;
    const QStringList keys = writeShop(f, 5);
    const QString group = native(
        f.tree.write(QStringLiteral("Tienda.vbg"),
                     {QStringLiteral("VBGROUP 5.0"), QStringLiteral("StartupProject=app\\app.vbp"),
                      QStringLiteral("Project=Rejilla\\Rejilla.vbp"), QStringLiteral("Project=COMUN\\Comun.vbp")}));

    const Run status = f.run({QStringLiteral("--status"), group});
    VERIFY_RAN(status);
    QCOMPARE(status.exitCode, 0);
    QStringList statusKeys;
    for (const QString &line : splitLines(status.out))
        statusKeys << line.section(u'\t', 0, 0);
    // Windows keeps the group's spelling: its file system finds any case.
    const auto cased = [](QStringList paths) {
#ifdef Q_OS_WIN
        for (QString &path : paths)
            path = path.toCaseFolded();
#endif
        return paths;
    };
    QCOMPARE(cased(statusKeys), cased(keys));

    const Run order = f.run({QStringLiteral("--order"), group});
    VERIFY_RAN(order);
    QCOMPARE(order.exitCode, 0);
    QCOMPARE(cased(splitLines(order.out)), cased({keys[2], keys[1], keys[0]}));
}

void TestCli::configuredCodePage()
{
    Fixture f;
    f.storeSetting(QStringLiteral("CodePage"), QStringLiteral("Shift_JIS"));
    const QString key = f.freshProject(QStringLiteral("App"));
    const QString name = QStringLiteral("業務アプリ");
    const QString list = native(
        f.tree.writeBytes(QStringLiteral("sjis.bset"),
                          vbfleet::codepage::encode(932, QString(key + u'=' + name + QStringLiteral("\r\n")))));

    const Run r = f.run({QStringLiteral("--status"), list});
    VERIFY_RAN(r);
    QCOMPARE(r.err, QString());
    const QStringList lines = splitLines(r.out);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].split(u'\t').value(1), name);
}

void TestCli::listThatCannotBeReadOrDecodedIsReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("entries");
    QTest::newRow("a folder") << "folder" << 2 << 0;
    QTest::newRow("undecodable name") << "undecodable" << 0 << 2;
}

void TestCli::listThatCannotBeReadOrDecodedIsReported()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(int, entries);
    Fixture f;
    QString list = f.path(QStringLiteral("lists"));
    QDir().mkpath(list);
    if (kind == u"undecodable") {
        // Bytes that CP932 has no character for, in a key.
        const QByteArray bytes = QFile::encodeName(f.freshProject(QStringLiteral("App"))) + "=App\r\n"
            + QFile::encodeName(f.path(QStringLiteral("lists"))) + "/\xEB\x40/X.vbp=X\r\n";
        list = native(f.tree.writeBytes(QStringLiteral("lists/odd.bset"), bytes));
    }

    const Run r = f.run({QStringLiteral("--status"), list});
    VERIFY_RAN(r);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(splitLines(r.out).size(), entries);
    const QStringList err = splitLines(r.err);
    QVERIFY2(!err.isEmpty() && err[0].contains(list), qPrintable(r.err));
    if (kind == u"folder")
        QVERIFY2(r.err.contains(pinned::kReasonFolder), qPrintable(r.err));
    else
        QVERIFY2(r.err.contains(QStringLiteral("CP932")) && r.err.contains(QStringLiteral("CodePage"))
                     && r.err.count(list) == 1,
                 qPrintable(r.err));
}

// ---------------------------------------------------------------- --build

void TestCli::buildSelection_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("compiled"); // project names, in list order

    QTest::newRow("default") << QStringList {} << QStringList {"Stale1", "Stale2"};
    QTest::newRow("--needed") << QStringList {"--needed"} << QStringList {"Stale1", "Stale2"};
    QTest::newRow("--all") << QStringList {"--all"} << QStringList {"Stale1", "Fresh", "Stale2"};
    QTest::newRow("--all --jobs 3") << QStringList {"--all", "--jobs", "3"}
                                    << QStringList {"Stale1", "Fresh", "Stale2"};
}

void TestCli::buildSelection()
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
    if (options.contains(QStringLiteral("--jobs"))) {
        // Parallel projects are printed in the order they end.
        keys.sort();
        expectedKeys.sort();
    }
    QCOMPARE(keys, expectedKeys);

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
    QCOMPARE(out.count(QStringLiteral("built")), QString::number(compiled.size()));
    QCOMPARE(out.count(QStringLiteral("failed")), QStringLiteral("0"));
    QCOMPARE(out.count(QStringLiteral("not started")), QStringLiteral("0"));
    QVERIFY(out.summary.contains(pinned::kRunComplete));
    QCOMPARE(out.stillMarked, QStringList());
    QCOMPARE(f.leftoverTempFiles(), QStringList());

    // The run re-evaluated the list: --status agrees that nothing is left.
    QCOMPARE(f.run({QStringLiteral("--status"), list}).exitCode, 0);
}

void TestCli::buildReportsFailuresAndCrashes()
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
    QCOMPARE(out.keys(), (QStringList {good, bad, crash}));
    QCOMPARE(out.block(good)->result, pinned::kBuilt);
    QCOMPARE(out.block(bad)->result, pinned::kFailed);
    QCOMPARE(out.block(crash)->result, pinned::kFailed);

    // Trimmed of spaces, not of tabs; blank and space-only lines dropped.
    const QStringList goodMessages = out.block(good)->messages;
    QCOMPARE(goodMessages.size(), 4);
    QCOMPARE(goodMessages.mid(0, 3), (QStringList {"Message 1 of 3", "Message 2 of 3", "\tMessage 3 of 3"}));
    QVERIFY(goodMessages[3].endsWith(QStringLiteral("succeeded.")));
    const QStringList badMessages = out.block(bad)->messages;
    QCOMPARE(badMessages.size(), 2);
    QVERIFY(badMessages[0].startsWith(QStringLiteral("Compile error")));
    QVERIFY(badMessages[1].endsWith(QStringLiteral("failed.")));
    QCOMPARE(out.block(crash)->messages, QStringList {QStringLiteral("before the crash")});

    QStringList expectedLog;
    for (const Block &block : out.blocks)
        expectedLog << logLinesOf(block);
    QCOMPARE(f.logLines(), expectedLog);

    QCOMPARE(out.count(QStringLiteral("built")), QStringLiteral("1"));
    QCOMPARE(out.count(QStringLiteral("failed")), QStringLiteral("2"));
    QCOMPARE(out.count(QStringLiteral("not started")), QStringLiteral("0"));
    QCOMPARE(out.count(QStringLiteral("skipped")), QStringLiteral("0"));
    // The same words as the window's final message.
    QVERIFY(out.summary.contains(pinned::runCompleteWithFailures(2)));
    QCOMPARE(out.stillMarked, (QStringList {bad, crash}));
    QCOMPARE(f.leftoverTempFiles(), QStringList());
}

void TestCli::compilerThatCannotStart()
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
    QVERIFY(!QFile::exists(f.logFile()));
    QCOMPARE(out.count(QStringLiteral("built")), QStringLiteral("0"));
    QCOMPARE(out.count(QStringLiteral("not started")), QStringLiteral("2"));
    QVERIFY(out.summary.contains(pinned::runCompleteWithFailures(2)));
    QCOMPARE(out.stillMarked, (QStringList {a, b}));
    QCOMPARE(f.leftoverTempFiles(), QStringList());
}

void TestCli::windowsCompilerWithoutWineIsRefused()
{
#ifdef Q_OS_WIN
    QSKIP("Windows programs start without Wine here");
#endif
    Fixture f;
    // Wine is never reached, so any file that passes for a Windows program will do.
    QByteArray image(0x80, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3c] = char(0x80);
    image += QByteArray("PE\0\0", 4) + QByteArray(64, '\0');
    const QString compiler = native(f.tree.writeBytes(QStringLiteral("prefix/drive_c/VB98/VB6.EXE"), image));
    f.storeSetting(QStringLiteral("Wine"), f.path(QStringLiteral("no-such-wine")));
    const QString list = f.listOf(QStringLiteral("a.bset"), {f.staleProject(QStringLiteral("A"))});

    // Refused like a missing compiler, before any project is tried.
    for (const QStringList &compilerFrom : {QStringList {QStringLiteral("--compiler"), compiler}, QStringList {}}) {
        if (compilerFrom.isEmpty())
            f.storeSetting(QStringLiteral("VBPath"), compiler);
        const Run r = f.run(QStringList {QStringLiteral("--build"), list} + compilerFrom);
        VERIFY_RAN(r);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(pinned::kNoCompiler + u'(' + compiler + u')'), qPrintable(r.err));
        QVERIFY2(r.err.contains(pinned::kNoWine), qPrintable(r.err));
        QVERIFY(!QFile::exists(f.logFile()));
        QCOMPARE(f.leftoverTempFiles(), QStringList());
    }
}

void TestCli::parallelBuildKeepsProjectsTogether()
{
    Fixture f;
    f.useStandInCompiler();
    QStringList keys;
    for (int i = 0; i < 8; ++i) {
        // Different lengths, so that parallel compilers end out of order.
        keys << f.staleProject(QStringLiteral("P%1").arg(i),
                               {QStringLiteral("'fakevb: sleep %1").arg((7 - i) % 4 * 60),
                                QStringLiteral("'fakevb: lines %1").arg(4 + i % 3)});
    }
    const QString list = f.listOf(QStringLiteral("a.bset"), keys);
    const QString serialLog = f.path(QStringLiteral("serial"));
    const QString parallelLog = f.path(QStringLiteral("parallel"));

    const Run serial = f.run({QStringLiteral("--build"), list, QStringLiteral("--all")}, serialLog);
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
            const QString key = line.section(u',', 0, 0);
            if (key != current) {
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
    QCOMPARE(serialGroups.keys().size(), keys.size());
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

void TestCli::timeLimitEndsAHungCompiler_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("stored"); // "CompileTimeout"; -1 = none stored

    const QString limit = QString::number(timeLimit());
    QTest::newRow("--timeout") << QStringList {"--timeout", limit} << -1;
    QTest::newRow("stored setting") << QStringList {} << timeLimit();
    QTest::newRow("--timeout over the setting") << QStringList {"--timeout", limit} << 0;
}

void TestCli::timeLimitEndsAHungCompiler()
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

void TestCli::everyProjectBuiltButOneFailedExitsOne()
{
    Fixture f;
    f.useStandInCompiler();
    // Fresh already, so the mark says nothing; the compile error must count.
    const QString broken = f.freshProject(QStringLiteral("Broken"));
    QFile project(broken);
    QVERIFY(project.open(QIODevice::Append));
    project.write("'fakevb: fail\r\n");
    project.close();
    ProjectTree::setTime(broken, ProjectTree::base());
    const QString list = f.listOf(QStringLiteral("a.bset"), {broken});

    const Run r = f.run({QStringLiteral("--build"), list, QStringLiteral("--all")});
    VERIFY_RAN(r);
    const BuildOutput out = parseBuild(r.out);
    QVERIFY2(out.wellFormed, qPrintable(r.out));
    QCOMPARE(out.stillMarked, QStringList());
    QCOMPARE(out.block(broken)->result, pinned::kFailed);
    QCOMPARE(r.exitCode, 1);
}

void TestCli::signalEndsCompilersAndCleansUp_data()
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

void TestCli::signalEndsCompilersAndCleansUp()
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
void TestCli::consoleBreakEndsCompilersAndCleansUp()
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

void TestCli::logOnFullDiskEndsWithItsOwnStatus()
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

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"

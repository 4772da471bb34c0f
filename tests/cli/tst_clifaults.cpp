// The command line against faults from outside: lists longer than the window
// holds, compile.log folders that cannot be written, half-written
// executables, one project under several names, two runs on one log.
#include "ProjectTree.h"
#include "TinyDisk.h"

#include "services/LockedAppend.h"
#include "services/SettingsStore.h"
#include "text/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

struct Run {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

class Fixture {
public:
    Fixture()
        : tree(dir.path())
    {
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        vbfleet::SettingsStore store(settingsFile());
        store.setSection(QStringLiteral("vbfleet"));
        store.write(QStringLiteral("VBPath"), QStringLiteral(FAKEVB_PATH));
        store.sync();
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }
    QString logDir() const { return dir.filePath(QStringLiteral("log")); }
    QString key(const QString &name) const { return native(tree.path(name + u'/' + name + QStringLiteral(".vbp"))); }
    QString exe(const QString &name) const
    {
        return tree.path(name + QStringLiteral("/bin/") + name + QStringLiteral(".exe"));
    }
    QString project(const QString &name, const QStringList &directives = {})
    {
        tree.project(name, ProjectTree::base(), directives);
        return key(name);
    }
    QString writeList(const QString &name, const QStringList &keys)
    {
        QStringList lines;
        for (const QString &k : keys)
            lines << k + u'=' + QFileInfo(k).fileName();
        return native(tree.write(name, lines));
    }

    QProcessEnvironment environment(const QString &logFolder) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VBFLEET_SETTINGS"), settingsFile());
        if (logFolder.isNull())
            env.remove(QStringLiteral("VBFLEET_LOG_DIR"));
        else
            env.insert(QStringLiteral("VBFLEET_LOG_DIR"), logFolder);
        for (const char *name : {"TMPDIR", "TMP", "TEMP"})
            env.insert(QString::fromLatin1(name), dir.filePath(QStringLiteral("tmp")));
        // The per-user folder that compile.log falls back to.
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/data")));
        return env;
    }
    void start(QProcess &process, const QStringList &arguments, const QString &logFolder,
               const QString &program = QStringLiteral(VBFLEET_CLI_PATH)) const
    {
        process.setProcessEnvironment(environment(logFolder));
        process.setWorkingDirectory(dir.path());
        process.start(program, arguments);
    }
    static Run finish(QProcess &process)
    {
        Run r;
        // A guard against a hung program, not a measurement.
        r.finished = process.waitForFinished(240000);
        if (!r.finished) {
            process.kill();
            process.waitForFinished();
        }
        r.exitCode = process.exitCode();
        r.out
            = QString::fromUtf8(process.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        r.err = QString::fromUtf8(process.readAllStandardError()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return r;
    }
    Run run(const QStringList &arguments) { return run(arguments, logDir()); }
    Run run(const QStringList &arguments, const QString &logFolder,
            const QString &program = QStringLiteral(VBFLEET_CLI_PATH))
    {
        QProcess process;
        start(process, arguments, logFolder, program);
        return finish(process);
    }
    QByteArray logBytes(const QString &folder = QString()) const
    {
        QFile file(QDir(folder.isEmpty() ? logDir() : folder).filePath(QStringLiteral("compile.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    ProjectTree tree;
};

// A line of the text that starts with prefix, or empty.
QString lineStarting(const QString &text, const QString &prefix)
{
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(prefix))
            return line;
    }
    return QString();
}

} // namespace

class TestCliFaults : public QObject {
    Q_OBJECT

private slots:
    void listLongerThanTheWindowHoldsIsRefused_data();
    void listLongerThanTheWindowHoldsIsRefused();
    void namedLogFolderThatCannotBeWrittenIsAnError();
    void fallbackLogFolderIsSaidOnce();
    void halfWrittenExecutableIsSetAside_data();
    void halfWrittenExecutableIsSetAside();
    void oneProjectUnderSeveralKeysIsCompiledOnce();
    void twoRunsOnOneLogKeepEachProjectTogether();
    void logWriteWaitsForTheOtherRunsLock();
};

void TestCliFaults::listLongerThanTheWindowHoldsIsRefused_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("status") << QStringLiteral("--status");
    QTest::newRow("build") << QStringLiteral("--build");
    QTest::newRow("order") << QStringLiteral("--order");
}

// Entry 32768 needs compiling: an answer for the first 32767 would be false.
void TestCliFaults::listLongerThanTheWindowHoldsIsRefused()
{
    QFETCH(QString, mode);
    Fixture f;
    const QString last = f.project(QStringLiteral("Last"));
    QStringList keys;
    for (int i = 0; i < 32767; ++i)
        keys << native(f.dir.filePath(QStringLiteral("none/p%1.vbp").arg(i)));
    keys << last;
    const QString list = f.writeList(QStringLiteral("long.bset"), keys);

    const QStringList all = mode == QStringLiteral("--build") ? QStringList {QStringLiteral("--all")} : QStringList {};
    const Run r = f.run(QStringList {mode} + all + QStringList {list});
    QVERIFY2(r.finished, "vbfleet did not end");
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(list), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("32767")), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QVERIFY(!QFileInfo::exists(f.exe(QStringLiteral("Last"))));
    QCOMPARE(f.logBytes(), QByteArray());
}

void TestCliFaults::namedLogFolderThatCannotBeWrittenIsAnError()
{
    Fixture f;
    const QString app = f.project(QStringLiteral("App"));
    const QString list = f.writeList(QStringLiteral("a.bset"), {app});
    // Below a file: no folder can be made there, not even by root.
    f.tree.write(QStringLiteral("plain"), {QStringLiteral("x")});
    const QString named = f.tree.path(QStringLiteral("plain/log"));

    const Run r = f.run({QStringLiteral("--build"), list}, named);
    QVERIFY2(r.finished, "vbfleet did not end");
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QStringLiteral("compile.log に書き込めません")), qPrintable(r.err));
    QVERIFY2(r.err.contains(native(named)), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QVERIFY(!QFileInfo::exists(f.exe(QStringLiteral("App"))));
    QVERIFY(!QFileInfo::exists(
        QDir(f.dir.filePath(QStringLiteral("home/data/vbfleet"))).filePath(QStringLiteral("compile.log"))));
}

// The program's own folder is read-only (an installed program): the lines go
// to the per-user folder, and stderr says so once.
void TestCliFaults::fallbackLogFolderIsSaidOnce()
{
#ifdef Q_OS_LINUX
    TinyDisk disk(64 * 1024 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString program = disk.filePath(QStringLiteral("vbfleet-cli"));
    QVERIFY(QFile::copy(QStringLiteral(VBFLEET_CLI_PATH), program));
    QVERIFY(::mount(nullptr, QFile::encodeName(disk.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr)
            == 0);
    Fixture f;
    const QString a = f.project(QStringLiteral("A"));
    const QString b = f.project(QStringLiteral("B"));
    const QString list = f.writeList(QStringLiteral("a.bset"), {a, b});

    const Run r = f.run({QStringLiteral("--build"), list}, QString(), program);
    QVERIFY2(r.finished, "vbfleet did not end");
    QCOMPARE(r.exitCode, 0);
    const QString folder = f.dir.filePath(QStringLiteral("home/data/vbfleet"));
    const QString said = QStringLiteral("compile.log は %1 に書き込みます")
                             .arg(native(QDir(folder).filePath(QStringLiteral("compile.log"))));
    QCOMPARE(r.err.count(said), 1);
    const QByteArray log = f.logBytes(folder);
    QVERIFY(log.contains(QFile::encodeName(a)));
    QVERIFY(log.contains(QFile::encodeName(b)));
#else
    QSKIP("a read-only mount needs Linux");
#endif
}

void TestCliFaults::halfWrittenExecutableIsSetAside_data()
{
    QTest::addColumn<QStringList>("directives");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("time limit") << QStringList {QStringLiteral("'fakevb: halfexe"),
                                                QStringLiteral("'fakevb: sleep 60000")}
                                << QStringList {QStringLiteral("--timeout"), QStringLiteral("1")};
    QTest::newRow("crash") << QStringList {QStringLiteral("'fakevb: halfexe"), QStringLiteral("'fakevb: crash")}
                           << QStringList {};
}

void TestCliFaults::halfWrittenExecutableIsSetAside()
{
    QFETCH(QStringList, directives);
    QFETCH(QStringList, options);
    Fixture f;
    const QString app = f.project(QStringLiteral("App"), directives);
    const QString list = f.writeList(QStringLiteral("a.bset"), {app});
    const QString partial = f.exe(QStringLiteral("App")) + QStringLiteral(".partial");
    // One from an earlier turn gives way.
    f.tree.write(QStringLiteral("App/bin/App.exe.partial"), {QStringLiteral("older")});

    const Run build = f.run(QStringList {QStringLiteral("--build")} + options + QStringList {list});
    QVERIFY2(build.finished, "vbfleet did not end");
    QCOMPARE(build.exitCode, 1);
    QVERIFY(!QFileInfo::exists(f.exe(QStringLiteral("App"))));
    QFile set(partial);
    QVERIFY(set.open(QIODevice::ReadOnly));
    QCOMPARE(set.readAll(), QByteArray("MZ half"));
    const QString note = QStringLiteral("作りかけの実行ファイルを %1 に名前を変えました").arg(native(partial));
    QVERIFY2(build.out.contains(QStringLiteral("\t\t") + note), qPrintable(build.out));
    // compile.log is in the system's code page: not UTF-8 on Windows.
    const QString log = vbfleet::TextCodec::decode(f.logBytes());
    QVERIFY2(log.contains(app + u',' + note), qPrintable(log));

    const Run status = f.run({QStringLiteral("--status"), list});
    QCOMPARE(status.exitCode, 1);
    QVERIFY2(status.out.split(u'\t').value(2) == QStringLiteral("要"), qPrintable(status.out));
}

// The same file as an absolute key, a relative key, another letter case and
// "./...": one compiler, and every entry has the result.
void TestCliFaults::oneProjectUnderSeveralKeysIsCompiledOnce()
{
    Fixture f;
    f.project(QStringLiteral("App"),
              {QStringLiteral("'fakevb: tally tally.txt"), QStringLiteral("'fakevb: sleep 300")});
    const QStringList keys
        = {f.key(QStringLiteral("App")), native(QStringLiteral("App/App.vbp")),
           native(f.tree.path(QStringLiteral("App/app.VBP"))), native(QStringLiteral("./App/App.vbp"))};
    const QString list = f.writeList(QStringLiteral("a.bset"), keys);

    const Run r = f.run(
        {QStringLiteral("--build"), QStringLiteral("--all"), QStringLiteral("--jobs"), QStringLiteral("4"), list});
    QVERIFY2(r.finished, "vbfleet did not end");
    QCOMPARE(r.exitCode, 0);
    QFile tally(f.tree.path(QStringLiteral("App/tally.txt")));
    QVERIFY(tally.open(QIODevice::ReadOnly));
    QCOMPARE(tally.readAll(), QByteArray("run\n"));
    const QString entries = lineStarting(r.out, QStringLiteral("built\t")).mid(6);
    QVERIFY2(entries.toInt() >= 2, qPrintable(r.out));
    QCOMPARE(lineStarting(r.out, QStringLiteral("failed\t")), QStringLiteral("failed\t0"));
    // Each entry's header says it was built, and compile.log has its lines.
    const QString log = vbfleet::TextCodec::decode(f.logBytes());
    int headers = 0;
    for (const QString &line : r.out.split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 3 && !line.startsWith(u'\t')) {
            ++headers;
            QCOMPARE(fields[2], QStringLiteral("実行終了"));
            QVERIFY2(log.contains(fields[0] + u','), qPrintable(fields[0]));
        }
    }
    QCOMPARE(QString::number(headers), entries);
}

// Two builds at once on one compile.log, each with projects of many lines:
// every project's lines stay one block, and no empty line appears.
void TestCliFaults::twoRunsOnOneLogKeepEachProjectTogether()
{
    Fixture f;
    constexpr int kRuns = 3;
    constexpr int kProjects = 4;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int run = 0; run < kRuns; ++run) {
        QStringList keys;
        for (int p = 0; p < kProjects; ++p)
            keys << f.project(QStringLiteral("R%1P%2").arg(run).arg(p), {QStringLiteral("'fakevb: lines 9000")});
        const QString list = f.writeList(QStringLiteral("r%1.bset").arg(run), keys);
        runs.push_back(std::make_unique<QProcess>());
        f.start(*runs.back(), {QStringLiteral("--build"), QStringLiteral("--all"), list}, f.logDir());
    }
    for (const std::unique_ptr<QProcess> &process : runs) {
        const Run r = Fixture::finish(*process);
        QVERIFY2(r.finished, "vbfleet did not end");
        QCOMPARE(r.exitCode, 0);
    }

    const QByteArray log = f.logBytes();
    QVERIFY(log.endsWith("\r\n"));
    QStringList seen;
    QString current;
    int lines = 0;
    QList<QByteArray> split = log.split('\n');
    split.removeLast(); // after the last line end
    for (const QByteArray &line : std::as_const(split)) {
        QVERIFY2(line.endsWith('\r'), "a bare line end");
        QVERIFY2(line.size() > 1, "an empty line");
        const QString key = QString::fromUtf8(line.left(line.indexOf(',')));
        if (key != current) {
            QVERIFY2(!seen.contains(key), qPrintable(key + QStringLiteral(" is split")));
            seen << key;
            current = key;
        }
        ++lines;
    }
    QCOMPARE(seen.size(), kRuns * kProjects);
    QVERIFY(lines >= kRuns * kProjects * 9000);
}

// Another run holds compile.log's lock: this one's lines wait for it rather
// than going in between the other run's.
void TestCliFaults::logWriteWaitsForTheOtherRunsLock()
{
    Fixture f;
    const QString app = f.project(QStringLiteral("App"), {QStringLiteral("'fakevb: lines 10")});
    const QString list = f.writeList(QStringLiteral("a.bset"), {app});
    QDir().mkpath(f.logDir());
    const QString logFile = QDir(f.logDir()).filePath(QStringLiteral("compile.log"));
    vbfleet::LockedAppend other;
    QVERIFY2(other.open(logFile), qPrintable(other.errorString()));

    QProcess process;
    f.start(process, {QStringLiteral("--build"), QStringLiteral("--all"), list}, f.logDir());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(f.exe(QStringLiteral("App"))), 60000);
    // The turn has ended by now or soon; its lines must still be held back.
    QVERIFY(!process.waitForFinished(1500));
    QCOMPARE(QFileInfo(logFile).size(), 0);
    other.close();

    const Run r = Fixture::finish(process);
    QVERIFY2(r.finished, "vbfleet did not end");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(f.logBytes().count("\r\n"), 11); // ten and the closing line
}

QTEST_GUILESS_MAIN(TestCliFaults)
#include "tst_clifaults.moc"

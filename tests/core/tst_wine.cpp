// A Windows compiler run through Wine: the stand-in compiler built for
// Windows, installed in a Wine prefix made for these tests, driven by the
// real program's command-line mode.
#include "PinnedTexts.h"
#include "ProjectTree.h"

#include "services/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The arguments a Windows program gets from its command line, split as
// CommandLineToArgvW does: the program name ends at the first blank or at
// its closing quote; then 2n backslashes before a quote give n and the quote
// opens or closes a quoted part, 2n+1 give n and a literal quote, other
// backslashes stay; inside quotes "" is a literal quote.
QStringList splitWindowsCommandLine(const QString &line)
{
    QStringList args;
    qsizetype i = 0;
    QString program;
    if (line.startsWith(u'"')) {
        const qsizetype end = line.indexOf(u'"', 1);
        program = line.mid(1, end < 0 ? -1 : end - 1);
        i = end < 0 ? line.size() : end + 1;
    } else {
        while (i < line.size() && line[i] != u' ' && line[i] != u'\t')
            program += line[i++];
    }
    args << program;

    for (;;) {
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i >= line.size())
            break;
        QString arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
            if (line[i] == u'\\') {
                qsizetype n = 0;
                while (i < line.size() && line[i] == u'\\') {
                    ++n;
                    ++i;
                }
                if (i < line.size() && line[i] == u'"') {
                    arg += QString(n / 2, u'\\');
                    if (n % 2 == 1) {
                        arg += u'"';
                        ++i;
                    }
                } else {
                    arg += QString(n, u'\\');
                }
            } else if (line[i] == u'"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    arg += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        args << arg;
    }
    return args;
}

struct Run {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

QString windowsForm(const QString &hostPath)
{
    return QStringLiteral("Z:") + QString(hostPath).replace(u'/', u'\\');
}

} // namespace

class TestWine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandLineSplitsByWindowsRules_data();
    void commandLineSplitsByWindowsRules();

    void projectInFolderWithSpacesBuilds();
    void buildOptionsReachTheWindowsCompiler();
    void failingProjectIsReported_data();
    void failingProjectIsReported();
    void parallelCompilersShareThePrefix();
    void refusedCompilerSaysWhy_data();
    void refusedCompilerSaysWhy();

private:
    void requireWine();
    QString compilerInPrefix() const;
    void storeSetting(const QString &key, const QVariant &value);
    QString listOf(const QStringList &keys);
    Run build(const QString &list, const QProcessEnvironment &extra = QProcessEnvironment(),
              const QStringList &options = {});
    QStringList logLines() const;

    QString m_skipReason;
    QString m_prefix;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProjectTree> m_tree;
};

void TestWine::initTestCase()
{
#if defined(FAKEVB_EXE_PATH) && defined(WINE_PATH) && defined(WINE_TEST_PREFIX)
    m_prefix = QStringLiteral(WINE_TEST_PREFIX);
    // The prefix stays in the build folder: making one takes seconds and
    // several hundred megabytes, so runs after the first reuse it.
    QVERIFY(QDir().mkpath(QFileInfo(m_prefix).absolutePath()));
    QLockFile lock(m_prefix + QStringLiteral(".lock"));
    QVERIFY(lock.lock());
    if (!QFileInfo::exists(m_prefix + QStringLiteral("/drive_c/windows/system32/kernel32.dll"))) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WINEPREFIX"), m_prefix);
        env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // No offers to install .NET and HTML engines, no windows at all.
        env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess boot;
        boot.setProcessEnvironment(env);
        boot.setStandardOutputFile(QProcess::nullDevice());
        boot.setStandardErrorFile(QProcess::nullDevice());
        boot.start(QStringLiteral(WINE_PATH), {QStringLiteral("wineboot"), QStringLiteral("--init")});
        // A guard against a hung Wine, not a measurement.
        QVERIFY2(boot.waitForFinished(300000), "creating the Wine prefix did not end");
        QVERIFY2(QFileInfo::exists(m_prefix + QStringLiteral("/drive_c/windows")), "Wine made no prefix");
    }
    // The stand-in goes where a VB6 install keeps its IDE, with a space in the path.
    const QString compiler = compilerInPrefix();
    QVERIFY(QDir().mkpath(QFileInfo(compiler).absolutePath()));
    QFile::remove(compiler);
    QVERIFY(QFile::copy(QStringLiteral(FAKEVB_EXE_PATH), compiler));
#else
    m_skipReason = QStringLiteral("the Windows stand-in compiler was not built: wine or x86_64-w64-mingw32-g++ "
                                  "was missing when CMake ran (option VBFLEET_WINE_TESTS)");
#endif
}

void TestWine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_tree = std::make_unique<ProjectTree>(m_dir->path());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("tmp"))));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("log"))));
}

void TestWine::cleanup()
{
    m_tree.reset();
    m_dir.reset();
}

void TestWine::requireWine()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
}

QString TestWine::compilerInPrefix() const
{
    return m_prefix + QStringLiteral("/drive_c/Program Files/Microsoft Visual Studio/VB98/VB6.EXE");
}

void TestWine::storeSetting(const QString &key, const QVariant &value)
{
    vbfleet::SettingsStore store(m_dir->filePath(QStringLiteral("settings.ini")));
    store.setSection(QStringLiteral("vbfleet"));
    store.write(key, value);
    store.sync();
}

QString TestWine::listOf(const QStringList &keys)
{
    QStringList lines;
    for (const QString &key : keys)
        lines << key + u'=' + QFileInfo(key).fileName();
    return m_tree->write(QStringLiteral("list.bset"), lines);
}

Run TestWine::build(const QString &list, const QProcessEnvironment &extra, const QStringList &options)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VBFLEET_SETTINGS"), m_dir->filePath(QStringLiteral("settings.ini")));
    env.insert(QStringLiteral("VBFLEET_LOG_DIR"), m_dir->filePath(QStringLiteral("log")));
    for (const char *name : {"TMPDIR", "TMP", "TEMP"})
        env.insert(QString::fromLatin1(name), m_dir->filePath(QStringLiteral("tmp")));
    env.remove(QStringLiteral("WINEPREFIX"));
    env.remove(QStringLiteral("DISPLAY"));
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));

    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VBFLEET_CLI_PATH),
                  QStringList {QStringLiteral("--build"), list, QStringLiteral("--all")} + options);
    Run run;
    // A guard against a hung program, not a measurement.
    run.finished = process.waitForFinished(240000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList TestWine::logLines() const
{
    QFile file(m_dir->filePath(QStringLiteral("log/compile.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void TestWine::commandLineSplitsByWindowsRules_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("args");

    QTest::newRow("quoted program, plain arguments")
        << R"("C:\Program Files\VB6.EXE" Z:\p\a.vbp /make)"
        << QStringList {R"(C:\Program Files\VB6.EXE)", R"(Z:\p\a.vbp)", "/make"};
    QTest::newRow("program's backslash before its quote stays") << R"("C:\x\" a)" << QStringList {R"(C:\x\)", "a"};
    QTest::newRow("quotes inside an argument") << R"(p Z:\my" "proj\a.vbp)" << QStringList {"p", R"(Z:\my proj\a.vbp)"};
    QTest::newRow("backslashes before a quote")
        << R"(p a\\"b c" d\"e f\\\"g)" << QStringList {"p", R"(a\b c)", R"(d"e)", R"(f\"g)"};
    QTest::newRow("trailing backslash in quotes") << R"(p "Z:\my dir\\" x)" << QStringList {"p", R"(Z:\my dir\)", "x"};
    QTest::newRow("doubled quote inside quotes") << R"(p "a""b" "")" << QStringList {"p", R"(a"b)", ""};
    QTest::newRow("tabs and runs of blanks") << "p \t a   b\t" << QStringList {"p", "a", "b"};
}

void TestWine::commandLineSplitsByWindowsRules()
{
    QFETCH(QString, line);
    QFETCH(QStringList, args);
    QCOMPARE(splitWindowsCommandLine(line), args);
}

void TestWine::projectInFolderWithSpacesBuilds()
{
    requireWine();
    storeSetting(QStringLiteral("VBPath"), compilerInPrefix());
    m_tree->project(QStringLiteral("my app"), ProjectTree::base(),
                    {QStringLiteral("'fakevb: cmdline received.txt"), QStringLiteral("'fakevb: say 警告なし")});
    const QString key = m_tree->path(QStringLiteral("my app/my app.vbp"));
    const Run run = build(listOf({key}));

    QVERIFY2(run.finished, "vbfleet did not end");
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    const QString exe = windowsForm(m_tree->path(QStringLiteral("my app/bin/my app.exe")));
    const QStringList messages = {QStringLiteral("警告なし"), QStringLiteral("Build of '%1' succeeded.").arg(exe)};
    // The log speaks of the project by its path here, not by what Wine saw.
    const QStringList out = run.out.split(u'\n');
    QVERIFY2(out.size() > 3, qPrintable(run.out));
    QCOMPARE(out[0].section(u'\t', 0, 0), key);
    QCOMPARE(out[0].section(u'\t', 2, 2), pinned::kBuilt);
    QCOMPARE(out.mid(1, 2), (QStringList {QStringLiteral("\t\t") + messages[0], QStringLiteral("\t\t") + messages[1]}));
    QCOMPARE(logLines(), (QStringList {key + u',' + messages[0], key + u',' + messages[1]}));
    QVERIFY(QFileInfo::exists(m_tree->path(QStringLiteral("my app/bin/my app.exe"))));

    // What the Windows program received, argument by argument.
    const QString received = QString::fromUtf8(contentOf(m_tree->path(QStringLiteral("my app/received.txt"))));
    const QStringList args = splitWindowsCommandLine(received);
    QCOMPARE(args.size(), 5);
    QCOMPARE(args[0], QStringLiteral("C:\\Program Files\\Microsoft Visual Studio\\VB98\\VB6.EXE"));
    QCOMPARE(args.mid(1, 3), (QStringList {windowsForm(key), QStringLiteral("/make"), QStringLiteral("/out")}));
    const QString tmp = windowsForm(m_dir->filePath(QStringLiteral("tmp"))) + u'\\';
    QVERIFY2(args[4].startsWith(tmp) && args[4].endsWith(QStringLiteral(".cmp")) && !args[4].contains(u' '),
             qPrintable(args[4]));
    // The output file was read and deleted.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("tmp"))).entryList(QDir::Files), QStringList());
}

void TestWine::buildOptionsReachTheWindowsCompiler()
{
    requireWine();
    storeSetting(QStringLiteral("VBPath"), compilerInPrefix());
    m_tree->project(QStringLiteral("App"), ProjectTree::base(), {QStringLiteral("'fakevb: cmdline received.txt")});
    const QString key = m_tree->path(QStringLiteral("App/App.vbp"));
    const QString outDir = m_dir->filePath(QStringLiteral("Release Build"));
    QVERIFY(QDir().mkpath(outDir));
    const Run run
        = build(listOf({key}), QProcessEnvironment(),
                {QStringLiteral("--define"), QStringLiteral("DEBUG=0:TRACE=True"), QStringLiteral("--outdir"), outDir});

    QVERIFY2(run.finished, "vbfleet did not end");
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    // The Windows program got the folder in its own form and wrote there.
    const QString received = QString::fromUtf8(contentOf(m_tree->path(QStringLiteral("App/received.txt"))));
    const QStringList args = splitWindowsCommandLine(received);
    QCOMPARE(args.size(), 9);
    QCOMPARE(args.mid(5),
             (QStringList {QStringLiteral("/outdir"), windowsForm(outDir), QStringLiteral("/d"),
                           QStringLiteral("DEBUG=0:TRACE=True")}));
    QVERIFY(QFileInfo::exists(QDir(outDir).filePath(QStringLiteral("App.exe"))));
}

void TestWine::failingProjectIsReported_data()
{
    QTest::addColumn<QString>("directive");
    QTest::addColumn<QString>("firstMessage"); // "<exe>" = the executable in Windows form
    QTest::addColumn<bool>("written");

    QTest::newRow("compile error") << "'fakevb: fail"
                                   << "Compile error in File 'frmMain.frm', Line 12 : Variable not defined" << false;
    // Wine hands the Windows program's exit code on; the executable alone is no success.
    QTest::newRow("exit code") << "'fakevb: exitcode 3"
                               << "Build of '<exe>' succeeded." << true;
}

void TestWine::failingProjectIsReported()
{
    QFETCH(QString, directive);
    QFETCH(QString, firstMessage);
    QFETCH(bool, written);
    requireWine();
    storeSetting(QStringLiteral("VBPath"), compilerInPrefix());
    m_tree->project(QStringLiteral("broken"), ProjectTree::base(), {directive});
    const QString key = m_tree->path(QStringLiteral("broken/broken.vbp"));
    const Run run = build(listOf({key}));

    QVERIFY2(run.finished, "vbfleet did not end");
    QCOMPARE(run.exitCode, 1);
    const QStringList out = run.out.split(u'\n');
    QVERIFY2(out.size() > 1, qPrintable(run.out));
    QCOMPARE(out[0].section(u'\t', 0, 0), key);
    QCOMPARE(out[0].section(u'\t', 2, 2), pinned::kFailed);
    const QString exe = m_tree->path(QStringLiteral("broken/bin/broken.exe"));
    QCOMPARE(out[1], QStringLiteral("\t\t") + firstMessage.replace(QStringLiteral("<exe>"), windowsForm(exe)));
    QCOMPARE(QFileInfo::exists(exe), written);
}

void TestWine::parallelCompilersShareThePrefix()
{
    requireWine();
    storeSetting(QStringLiteral("VBPath"), compilerInPrefix());
    QStringList keys;
    for (int i = 1; i <= 6; ++i) {
        const QString name = QStringLiteral("P%1").arg(i);
        m_tree->project(name, ProjectTree::base(), {QStringLiteral("'fakevb: lines 3")});
        keys << m_tree->path(name + u'/' + name + QStringLiteral(".vbp"));
    }
    const Run run = build(listOf(keys), QProcessEnvironment(), {QStringLiteral("--jobs"), QStringLiteral("4")});

    QVERIFY2(run.finished, "vbfleet did not end");
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QStringList finished;
    for (const QString &line : run.out.split(u'\n')) {
        if (!line.isEmpty() && !line.startsWith(u'\t') && line.count(u'\t') == 2) {
            QCOMPARE(line.section(u'\t', 2, 2), pinned::kBuilt);
            finished << line.section(u'\t', 0, 0);
        }
    }
    finished.sort();
    QCOMPARE(finished, keys);
    // Three messages and the closing line of each, none lost or mixed up.
    QCOMPARE(logLines().size(), 6 * 4);
    for (const QString &key : keys)
        QVERIFY(QFileInfo::exists(QFileInfo(key).absolutePath() + QStringLiteral("/bin/") + QFileInfo(key).baseName()
                                  + QStringLiteral(".exe")));
}

void TestWine::refusedCompilerSaysWhy_data()
{
    QTest::addColumn<QString>("compiler"); // "<prefix>" = in the tests' prefix; else relative to the test's folder
    QTest::addColumn<QString>("wine"); // the setting "Wine"; "" = unset
    QTest::addColumn<bool>("emptyPath");
    QTest::addColumn<QString>("reason"); // "<dir>" = the test's folder

    QTest::newRow("no wine on PATH") << "fake/drive_c/VB98/VB6.EXE"
                                     << "" << true << pinned::kNoWine;
    QTest::newRow("Wine set to a missing program") << "fake/drive_c/VB98/VB6.EXE"
                                                   << "/nonexistent/wine" << false << pinned::kNoWine;
    QTest::newRow("compiler in no prefix")
        << "loose/VB6.EXE"
        << "/bin/true" << false << "Wine のプレフィックスが見つかりません(<dir>/loose/VB6.EXE)";
}

void TestWine::refusedCompilerSaysWhy()
{
    QFETCH(QString, compiler);
    QFETCH(QString, wine);
    QFETCH(bool, emptyPath);
    QFETCH(QString, reason);
    reason.replace(QStringLiteral("<dir>"), m_dir->path());

    // Wine is never reached, so any file that passes for a Windows program will do.
    QByteArray image(0x80, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3c] = char(0x80);
    image += QByteArray("PE\0\0", 4) + QByteArray(64, '\0');
    storeSetting(QStringLiteral("VBPath"), m_tree->writeBytes(compiler, image));
    if (!wine.isEmpty())
        storeSetting(QStringLiteral("Wine"), wine);
    QStringList keys;
    for (const QString &name : {QStringLiteral("app"), QStringLiteral("tool")}) {
        m_tree->project(name);
        keys << m_tree->path(name + u'/' + name + QStringLiteral(".vbp"));
    }
    QProcessEnvironment extra;
    if (emptyPath)
        extra.insert(QStringLiteral("PATH"), m_dir->filePath(QStringLiteral("tmp")));
    const Run run = build(listOf(keys), extra);

    QVERIFY2(run.finished, "vbfleet did not end");
    // Refused like a missing compiler, before any project is tried; the
    // projects' turns with such a compiler are the session's (tst_compilesession).
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    // One line, once for the run, not once per project.
    QCOMPARE(run.err.count(reason), 1);
    QVERIFY2(run.err.split(u'\n').contains(QStringLiteral("vbfleet: ") + reason), qPrintable(run.err));
    QCOMPARE(logLines(), QStringList());
}

QTEST_GUILESS_MAIN(TestWine)
#include "tst_wine.moc"

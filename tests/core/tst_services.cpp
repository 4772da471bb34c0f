/*
 * Checks the helpers around a compile against real files in temporary folders: stored settings,
 * the log, temporary names, path parts, the compiler's command line and output, and the code page.
 * Files are mostly written through one object and read back through a new one or as raw bytes, so
 * that nothing passes from memory alone. Some pieces rely on each other: the log encodes its lines
 * through TextCodec, and the command line leaves the temporary name unquoted, which needs names
 * without spaces. The code page and the environment belong to the whole process, so tests that
 * change them have them put back afterwards.
 */
#include "compile/CompileLogWriter.h"
#include "compile/CompilerCommand.h"
#include "compile/CompilerOutput.h"
#include "config/Settings.h"
#include "services/PathService.h"
#include "services/SettingsStore.h"
#include "services/TempFileService.h"
#include "text/TextCodec.h"

#include "ProjectTree.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace vbfleet;

namespace {

// Root is not held back by permission bits, so a test that relies on a read-only folder has to ask
// this first.
bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

class TestServices : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void settingsRoundTripThroughIniFile();
    void settingsOfWrongTypeFallBackToDefault_data();
    void settingsOfWrongTypeFallBackToDefault();

    void logWriterAppendsCrLfLinesAndKeepsEarlierOnes();
    void logWriterFallsBackWhenFolderIsMissing();
    void logWriterFallsBackWhenFolderIsReadOnly();

    void temporaryNamesAreFreshAndWithoutSpaces();
    void temporaryFolderWithSpacesIsAvoided();

    void pathParts_data();
    void pathParts();

    void compilerCommandQuotesBothPaths();
    void runKeyEndsInRunNumber();
    void compilerOutputSplitsAndTrimsSpacesOnly_data();
    void compilerOutputSplitsAndTrimsSpacesOnly();

    void cp932RoundTrip();
    void unknownCodePageFallsBackToSystem();
};

void TestServices::cleanup()
{
    // Several tests switch to CP932. Resetting here also covers a test that returns early at a
    // failed check.
    TextCodec::configure(QString());
}

void TestServices::settingsRoundTripThroughIniFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    {
        // The block ends this store's life before the next one opens the file, so the values below
        // have to come from disk.
        SettingsStore store(ini);
        store.setSection(kSettingsSection);
        // The values differ from the defaults (View 0, ToolBar true, Jobs 1, CompileTimeout 1800),
        // so a value that was lost cannot pass for one that was read.
        writeSetting(store, Setting::View, 2);
        writeSetting(store, Setting::VPos, 4057.5);
        writeSetting(store, Setting::ToolBar, false);
        // The INI format uses the backslash for escapes, so a Windows path shows whether they are
        // written and read back correctly.
        writeSetting(store, Setting::VBPath, QStringLiteral("C:\\Program Files\\VB98\\VB6.EXE"));
        writeSetting(store, Setting::ListPath, QStringLiteral("/src/開発"));
        // Two entries, one with a space, must come back as a list of two and not as one joined
        // text.
        writeSetting(store, Setting::RecentFiles, QStringList {QStringLiteral("/a.bset"), QStringLiteral("/b c.bset")});
        writeSetting(store, Setting::Jobs, 4);
        // Zero is a valid time limit and must survive; it is not taken for a missing value and
        // replaced by 1800.
        writeSetting(store, Setting::CompileTimeout, 0);
        store.sync();
    }

    SettingsStore store(ini);
    store.setSection(kSettingsSection);
    QCOMPARE(readSetting(store, Setting::View).toInt(), 2);
    QCOMPARE(readSetting(store, Setting::VPos, 0.0).toDouble(), 4057.5);
    QCOMPARE(readSetting(store, Setting::ToolBar).toBool(), false);
    QCOMPARE(readSetting(store, Setting::VBPath).toString(), QStringLiteral("C:\\Program Files\\VB98\\VB6.EXE"));
    QCOMPARE(readSetting(store, Setting::ListPath, QString()).toString(), QStringLiteral("/src/開発"));
    QCOMPARE(readSetting(store, Setting::RecentFiles).toStringList(),
             (QStringList {QStringLiteral("/a.bset"), QStringLiteral("/b c.bset")}));
    QCOMPARE(readSetting(store, Setting::Jobs).toInt(), 4);
    QCOMPARE(readSetting(store, Setting::CompileTimeout).toInt(), 0);
    // Nothing stored: the table's default, or the caller's where it has none.
    QCOMPARE(readSetting(store, Setting::StatusBar).toBool(), true);
    // This setting has no default in the table, so the caller's value is returned.
    QCOMPARE(readSetting(store, Setting::PrjPath, QStringLiteral("none")).toString(), QStringLiteral("none"));
    QCOMPARE(readSetting(store, Setting::CodePage).toString(), QString());

    // Another section does not see these values.
    SettingsStore other(ini);
    // Same file, another section: the stored 2, 4 and 0 must not show through, and the defaults 0,
    // 1 and 1800 apply.
    other.setSection(QStringLiteral("other"));
    QCOMPARE(readSetting(other, Setting::View).toInt(), 0);
    QCOMPARE(readSetting(other, Setting::Jobs).toInt(), 1);
    QCOMPARE(readSetting(other, Setting::CompileTimeout).toInt(), 1800);
}

void TestServices::settingsOfWrongTypeFallBackToDefault_data()
{
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("int") << QByteArray("View=abc");
    // A proper number, but outside the accepted range, is treated like text that is no number.
    QTest::newRow("int out of range") << QByteArray("View=7");
    QTest::newRow("double") << QByteArray("VPos=abc");
    // The text inf can be parsed as a double, so parsing alone is not enough: the value must be
    // finite too.
    QTest::newRow("double, not finite") << QByteArray("VPos=inf");
    QTest::newRow("double, negative") << QByteArray("VPos=-30");
    QTest::newRow("bool") << QByteArray("ToolBar=maybe");
    QTest::newRow("empty int") << QByteArray("View=");
    // At least one job is needed, so 0 falls back to 1, unlike the time limit, where 0 is accepted
    // and only a negative value is refused.
    QTest::newRow("no jobs") << QByteArray("Jobs=0");
    QTest::newRow("negative time limit") << QByteArray("CompileTimeout=-5");
    // The whole text must be a number; the leading 1 is not taken on its own.
    QTest::newRow("time limit, no number") << QByteArray("CompileTimeout=1h");
}

// Each row spoils one setting and all five are read, so a bad line must neither get through nor
// disturb its neighbours.
void TestServices::settingsOfWrongTypeFallBackToDefault()
{
    QFETCH(QByteArray, line);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written by hand, since the typed writer would not produce such lines. The section must be
    // the one kSettingsSection names: under another one the bad value would not be read and the
    // row would pass on defaults alone.
    file.write("[vbfleet]\n" + line + "\n");
    file.close();

    SettingsStore store(ini);
    store.setSection(kSettingsSection);
    QCOMPARE(readSetting(store, Setting::View).toInt(), 0);
    // The caller's 1200 is used here for a bad value, just as it would be for a missing one.
    QCOMPARE(readSetting(store, Setting::VPos, 1200.0).toDouble(), 1200.0);
    QCOMPARE(readSetting(store, Setting::ToolBar).toBool(), true);
    QCOMPARE(readSetting(store, Setting::Jobs).toInt(), 1);
    QCOMPARE(readSetting(store, Setting::CompileTimeout).toInt(), 1800);
}

void TestServices::logWriterAppendsCrLfLinesAndKeepsEarlierOnes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("compile.log"));
    {
        CompileLogWriter writer;
        // A fallback is offered but not needed; the check further down makes sure its folder was
        // not created.
        writer.setFile(path, dir.filePath(QStringLiteral("fallback")));
        QCOMPARE(writer.path(), QDir::toNativeSeparators(path));
        QVERIFY(writer.writeLine(QStringLiteral("/p/a.vbp,first")));
        // A comma in the path is written as it is, without quoting or escaping.
        QVERIFY(writer.writeLine(QStringLiteral("/p/a,b.vbp,second")));
    }
    // A later program start appends to the same file.
    CompileLogWriter writer;
    writer.setFile(path);
    QVERIFY(writer.writeLine(QStringLiteral("/p/a.vbp,third")));
    QVERIFY(writer.writeLines({QStringLiteral("x,4"), QStringLiteral("x,5")}));

    QCOMPARE(contentOf(path), QByteArray("/p/a.vbp,first\r\n/p/a,b.vbp,second\r\n/p/a.vbp,third\r\nx,4\r\nx,5\r\n"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("fallback"))));

    // Lines go out in the configured code page.
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    // The writer was set up before the code page changed, so the encoding is chosen when a line is
    // written, not when the file is set.
    QVERIFY(writer.writeLine(QStringLiteral("開発")));
    // The two characters become 8A 4A and 94 AD. The lines already in the file stay as they were.
    QVERIFY(contentOf(path).endsWith("x,5\r\n\x8a\x4a\x94\xad\r\n"));
}

void TestServices::logWriterFallsBackWhenFolderIsMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Neither user nor data exists yet, so the writer has to create both levels.
    const QString fallback = dir.filePath(QStringLiteral("user/data"));

    CompileLogWriter writer;
    writer.setFile(dir.filePath(QStringLiteral("gone/compile.log")), fallback);
    // The path already names the fallback before the first line is written, and the log keeps its
    // file name there.
    QCOMPARE(writer.path(), QDir::toNativeSeparators(QDir(fallback).filePath(QStringLiteral("compile.log"))));
    QVERIFY(writer.writeLine(QStringLiteral("/p/a.vbp,m")));
    QCOMPARE(contentOf(writer.path()), QByteArray("/p/a.vbp,m\r\n"));
    // The missing folder is not created: a wrong log path leads to the fallback and leaves no new
    // folder behind.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

void TestServices::logWriterFallsBackWhenFolderIsReadOnly()
{
#ifdef Q_OS_WIN
    QSKIP("a folder's read-only attribute does not stop writing into it on Windows");
#endif
    if (runningAsRoot())
        QSKIP("root writes into every folder");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(program));
    // Read and execute without write: the folder can be entered, but no file can be created in it.
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Write permission comes back even when a check returns early. The guard is declared after the
    // temporary folder and so runs before that folder is removed, which needs the folder to be
    // writable.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    const QString fallback = dir.filePath(QStringLiteral("fallback"));

    CompileLogWriter writer;
    writer.setFile(QDir(program).filePath(QStringLiteral("compile.log")), fallback);
    QVERIFY(writer.writeLine(QStringLiteral("/p/a.vbp,m")));
    QCOMPARE(contentOf(QDir(fallback).filePath(QStringLiteral("compile.log"))), QByteArray("/p/a.vbp,m\r\n"));
}

void TestServices::temporaryNamesAreFreshAndWithoutSpaces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TempFileService service(dir.path());
    const QString first = service.temporaryFileName(QStringLiteral("cmp"));
    const QString second = service.temporaryFileName(QStringLiteral("cmp"));

    // The first name has not been used for a file yet, so the second must differ without the disk
    // telling them apart.
    QVERIFY(first != second);
    for (const QString &name : {first, second}) {
        QVERIFY2(name.endsWith(QStringLiteral(".cmp")), qPrintable(name));
        QVERIFY2(!name.contains(u' '), qPrintable(name));
        // The service hands out a name and creates nothing; the file is left to whoever uses the
        // name.
        QVERIFY(!QFileInfo::exists(name));
        QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QVERIFY(QFileInfo(name).isAbsolute());
    }
    // The caller (the compiler) can create it.
    QFile file(first);
    QVERIFY(file.open(QIODevice::WriteOnly));

    // Without a folder given, the service picks the temporary folder itself, and the same promises
    // hold.
    TempFileService userTemp;
    const QString inTemp = userTemp.temporaryFileName(QStringLiteral("cmp"));
    QVERIFY(inTemp.endsWith(QStringLiteral(".cmp")));
    QVERIFY(!inTemp.contains(u' '));
    QVERIFY(!QFileInfo::exists(inTemp));
}

void TestServices::temporaryFolderWithSpacesIsAvoided()
{
#ifdef Q_OS_WIN
    // The variable from which the system's temporary folder is taken, so the test can point it at
    // a folder with a space.
    const char *const variable = "TMP";
#else
    const char *const variable = "TMPDIR";
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString spaced = dir.filePath(QStringLiteral("my temp"));
    QVERIFY(QDir().mkpath(spaced));
    const QByteArray saved = qgetenv(variable);
    // The variable belongs to the whole process, so the guard sets the saved value again on every
    // way out of the test.
    const auto restore = qScopeGuard([&] { qputenv(variable, saved); });
    qputenv(variable, QFile::encodeName(QDir::toNativeSeparators(spaced)));
    // Makes sure the change took effect. Otherwise the service would get an ordinary folder and
    // the test would prove nothing.
    QCOMPARE(QDir::tempPath().compare(spaced, Qt::CaseInsensitive), 0);

    // Created only after the variable is changed, so that it meets the folder with the space.
    TempFileService service;
    const QString name = service.temporaryFileName(QStringLiteral("cmp"));
    QVERIFY2(!name.contains(u' '), qPrintable(name));
    QVERIFY(name.endsWith(QStringLiteral(".cmp")));
#ifdef Q_OS_WIN
    // The short form names the same folder, so the compiler's file lands there.
    QFile file(name);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
    file.close();
    // Looked up through the long folder name, to show that the file written under the short name
    // is in the same place.
    QVERIFY(QFileInfo::exists(QDir(spaced).filePath(QFileInfo(name).fileName())));
#endif
}

void TestServices::pathParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("extension");

    QTest::newRow("nested") << "/src/Tool/Tool.vbp"
                            << "/src/Tool"
                            << "Tool.vbp"
                            << "vbp";
    QTest::newRow("extension keeps its case") << "/src/Tool/Tool.VbP"
                                              << "/src/Tool"
                                              << "Tool.VbP"
                                              << "VbP";
    // The root keeps its slash, whereas other folders come without one; cutting it here would
    // leave an empty text, which means no folder.
    QTest::newRow("at the root") << "/Tool.vbp"
                                 << "/"
                                 << "Tool.vbp"
                                 << "vbp";
    QTest::newRow("no folder") << "Tool.vbp"
                               << ""
                               << "Tool.vbp"
                               << "vbp";
    QTest::newRow("no extension") << "/src/Makefile"
                                  << "/src"
                                  << "Makefile"
                                  << "";
    // The extension is sought in the file name only, so the dot in a.b does not give b/Makefile.
    QTest::newRow("dot in the folder only") << "/src/a.b/Makefile"
                                            << "/src/a.b"
                                            << "Makefile"
                                            << "";
    QTest::newRow("last dot counts") << "/src/list.tar.bset"
                                     << "/src"
                                     << "list.tar.bset"
                                     << "bset";
    QTest::newRow("spaces and Japanese") << "/my src/開発/ツール 1.vbp"
                                         << "/my src/開発"
                                         << "ツール 1.vbp"
                                         << "vbp";
#ifdef Q_OS_WIN
    QTest::newRow("drive folder") << "C:\\P\\a.vbp"
                                  << "C:\\P"
                                  << "a.vbp"
                                  << "vbp";
    // The backslash stays, since C: alone means the current folder on that drive and not its root.
    QTest::newRow("drive root") << "C:\\a.vbp"
                                << "C:\\"
                                << "a.vbp"
                                << "vbp";
#endif
}

void TestServices::pathParts()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    QFETCH(QString, extension);

    QCOMPARE(PathService::folderOf(path), folder);
    QCOMPARE(PathService::fileNameOf(path), fileName);
    QCOMPARE(PathService::extensionOf(path), extension);
}

void TestServices::compilerCommandQuotesBothPaths()
{
    const CommandLine command = compilerCommand(QStringLiteral("C:\\VB6\\VB6.EXE"), QStringLiteral("C:\\P\\a b.vbp"),
                                                QStringLiteral("C:\\Temp\\x.cmp"));
    QCOMPARE(command.program, QStringLiteral("C:\\VB6\\VB6.EXE"));
    // The list holds the plain values without quotes, each argument an entry of its own, so the
    // space in a b.vbp needs no care here.
    QCOMPARE(command.arguments, (QStringList {"C:\\P\\a b.vbp", "/make", "/out", "C:\\Temp\\x.cmp"}));
    // The single text for Windows quotes the program and the project. The output name stands bare,
    // which holds together because TempFileService gives names without spaces.
    QCOMPARE(command.windowsCommandLine,
             QStringLiteral("\"C:\\VB6\\VB6.EXE\" \"C:\\P\\a b.vbp\" /make /out C:\\Temp\\x.cmp"));
}

void TestServices::runKeyEndsInRunNumber()
{
    // A drive letter brings a colon of its own, so the run number is what follows the last colon,
    // not the first.
    QCOMPARE(runKey(QStringLiteral("C:\\P\\a.vbp"), 1), QStringLiteral("C:\\P\\a.vbp:1"));
    QCOMPARE(runKey(QStringLiteral("C:\\P\\a.vbp"), 12), QStringLiteral("C:\\P\\a.vbp:12"));
    QCOMPARE(runKey(QStringLiteral("/p/a.vbp"), 32767), QStringLiteral("/p/a.vbp:32767"));
}

void TestServices::compilerOutputSplitsAndTrimsSpacesOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << QStringList {"one", "two"};
    QTest::newRow("LF") << QByteArray("one\ntwo\n") << QStringList {"one", "two"};
    QTest::newRow("CR") << QByteArray("one\rtwo\r") << QStringList {"one", "two"};
    // All three line ends may be mixed in one output. CR LF counts as one end, and the last line
    // needs none.
    QTest::newRow("mixed, last line unended") << QByteArray("a\rb\r\nc\nd") << QStringList {"a", "b", "c", "d"};
    QTest::newRow("spaces trimmed") << QByteArray("  a b  \r\n") << QStringList {"a b"};
    QTest::newRow("leading tab stays") << QByteArray("\tMessage\r\n") << QStringList {"\tMessage"};
    // Trimming stops at the first character that is not a space, so the tabs stay while the spaces
    // outside them go.
    QTest::newRow("tab after spaces stays") << QByteArray("  \tx\t  \r\n") << QStringList {"\tx\t"};
    // Lines left empty by trimming are dropped, including an unended one at the end, so the caller
    // does not get an empty line.
    QTest::newRow("blank and space-only lines skipped")
        << QByteArray("\r\n   \r\na\r\n\r\n\r\n \r\nb\r\n   ") << QStringList {"a", "b"};
    QTest::newRow("empty") << QByteArray() << QStringList {};
}

void TestServices::compilerOutputSplitsAndTrimsSpacesOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);

    CompilerOutputReader reader(bytes);
    QStringList read;
    QString line;
    while (reader.next(line))
        read << line;
    QCOMPARE(read, lines);
    // Asking again after the end still gives false; the reader does not start over.
    QVERIFY(!reader.next(line));
}

void TestServices::cp932RoundTrip()
{
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    // The circled one is in CP932 but not in the basic Shift-JIS set, so a codec for the narrower
    // set would fail here.
    const QString text = QStringLiteral("①プロジェクト");
    bool lossless = false;
    const QByteArray bytes = TextCodec::encode(text, &lossless);
    QVERIFY(lossless);
    QCOMPARE(bytes, QByteArray("\x87\x40\x83\x76\x83\x8d\x83\x57\x83\x46\x83\x4e\x83\x67"));
    QCOMPARE(TextCodec::decode(bytes), text);
    // CP932 has no emoji. The flag was true from the call before, so encode must set it to false
    // itself.
    TextCodec::encode(QStringLiteral("\U0001F600"), &lossless);
    QVERIFY(!lossless);
}

void TestServices::unknownCodePageFallsBackToSystem()
{
    // Setting CP932 first shows whether a refused name leaves the old code page in place: it must
    // go to the one an empty name selects.
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    QVERIFY(!TextCodec::configure(QStringLiteral("nonsense")));
    const int fallback = TextCodec::legacyCodePage();
    QVERIFY(TextCodec::configure(QString()));
    QCOMPARE(fallback, TextCodec::legacyCodePage());
    QCOMPARE(TextCodec::decode("plain"), QStringLiteral("plain"));
}

// Runs on a core application without a display. The moc file is included after it because the
// class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"

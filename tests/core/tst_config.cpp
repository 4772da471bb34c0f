/*
 * Checks how the lines of an ini file become a Config and how a Config gets back into the file. A
 * test writes the ini into its own temporary folder, opens a store on it and selects the section
 * with openSettingsSection before it calls readConfig or writeConfig. What was written is read
 * back through a second store, after sync(), so that the file and not the first store's memory is
 * tested. The code page is different: configureCodePage changes the state of TextCodec, which the
 * whole process shares, so it is reset after each test.
 */
#include "config/Config.h"
#include "services/SettingsStore.h"
#include "text/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vbfleet;

namespace {

// A store over an ini file holding the given lines in the program's section.
QString iniWith(const QTemporaryDir &dir, const QByteArray &lines)
{
    // The path is returned even though the file object is still open; its destructor closes and
    // flushes it on the way out, so the caller's store finds the complete text.
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("[vbfleet]\n" + lines);
    return ini;
}

} // namespace

class TestConfig : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void nothingStoredGivesDefaultsAndTheStartFolder();
    void storedValuesAreRead_data();
    void storedValuesAreRead();
    void unusableValueFallsBackOnItsOwn();
    void writtenConfigReadsBackTheSame();
    void writeLeavesHandEditedSettingsAlone();
    void unknownCodePageIsReportedOnceWithTheOneUsed();
};

// Qt Test calls this after each test function and each data row. Without the reset, the code page
// chosen by one test would still be in force for the next.
void TestConfig::cleanup()
{
    TextCodec::configure(QString());
}

void TestConfig::nothingStoredGivesDefaultsAndTheStartFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The section is there but holds no line, so what follows is the default of each setting.
    SettingsStore store(iniWith(dir, QByteArray()));
    openSettingsSection(store);

    const Config config = readConfig(store, QStringLiteral("/start"));
    QCOMPARE(config.view, 0);
    QVERIFY(!config.vpos.has_value());
    QCOMPARE(config.toolBar, true);
    QCOMPARE(config.statusBar, true);
    QVERIFY(config.geometry.isEmpty());
    QCOMPARE(config.compiler, QString());
    QCOMPARE(config.projectFolder, QStringLiteral("/start"));
    QCOMPARE(config.listFolder, QStringLiteral("/start"));
    QVERIFY(config.recentFiles.isEmpty());
    QCOMPARE(config.codePage, QString());
    QCOMPARE(config.jobs, 1);
    QCOMPARE(config.compileTimeout, 1800);
    QCOMPARE(config.wine, QStringLiteral("wine"));
    QCOMPARE(config.checkReferences, false);
}

// A row holds one ini line, the name of the Config field it should fill and the value expected
// there. The names are those of the table in storedValuesAreRead, so a new setting needs an entry
// in both places.
void TestConfig::storedValuesAreRead_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("View") << QByteArray("View=3") << "view" << QVariant(3);
    QTest::newRow("VPos") << QByteArray("VPos=4057.5") << "vpos" << QVariant(4057.5);
    QTest::newRow("ToolBar") << QByteArray("ToolBar=false") << "toolBar" << QVariant(false);
    QTest::newRow("StatusBar") << QByteArray("StatusBar=0") << "statusBar" << QVariant(false);
    // The ini format uses the backslash as its escape character, so the file holds two for each
    // one in the value.
    QTest::newRow("VBPath") << QByteArray(R"(VBPath=C:\\VB98\\VB6.EXE)") << "compiler"
                            << QVariant(QStringLiteral("C:\\VB98\\VB6.EXE"));
    QTest::newRow("PrjPath") << QByteArray("PrjPath=/src/p") << "projectFolder" << QVariant(QStringLiteral("/src/p"));
    // Stored empty is stored: only a missing folder takes the start folder.
    QTest::newRow("ListPath empty") << QByteArray("ListPath=") << "listFolder" << QVariant(QString());
    // The comma separates the entries, and the blank after it does not belong to the second path.
    QTest::newRow("RecentFiles") << QByteArray("RecentFiles=/a.bset, /b.bset") << "recentFiles"
                                 << QVariant(QStringList {QStringLiteral("/a.bset"), QStringLiteral("/b.bset")});
    QTest::newRow("CodePage") << QByteArray("CodePage=CP932") << "codePage" << QVariant(QStringLiteral("CP932"));
    QTest::newRow("Jobs") << QByteArray("Jobs=4") << "jobs" << QVariant(4);
    // Zero is a valid value here and must not be replaced by the default of 1800.
    QTest::newRow("CompileTimeout") << QByteArray("CompileTimeout=0") << "compileTimeout" << QVariant(0);
    QTest::newRow("Wine") << QByteArray("Wine=/opt/wine/bin/wine64") << "wine"
                          << QVariant(QStringLiteral("/opt/wine/bin/wine64"));
    QTest::newRow("CheckReferences") << QByteArray("CheckReferences=true") << "checkReferences" << QVariant(true);
}

// Reads a file with a single setting and looks the result up by field name, so that one function
// serves fields of different types.
void TestConfig::storedValuesAreRead()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SettingsStore store(iniWith(dir, line + '\n'));
    openSettingsSection(store);
    const Config c = readConfig(store, QStringLiteral("/start"));

    // An unset position becomes an invalid QVariant, which differs from a stored 0.
    const QHash<QString, QVariant> fields = {
        {QStringLiteral("view"), c.view},
        {QStringLiteral("vpos"), c.vpos ? QVariant(*c.vpos) : QVariant()},
        {QStringLiteral("toolBar"), c.toolBar},
        {QStringLiteral("statusBar"), c.statusBar},
        {QStringLiteral("compiler"), c.compiler},
        {QStringLiteral("projectFolder"), c.projectFolder},
        {QStringLiteral("listFolder"), c.listFolder},
        {QStringLiteral("recentFiles"), c.recentFiles},
        {QStringLiteral("codePage"), c.codePage},
        {QStringLiteral("jobs"), c.jobs},
        {QStringLiteral("compileTimeout"), c.compileTimeout},
        {QStringLiteral("wine"), c.wine},
        {QStringLiteral("checkReferences"), c.checkReferences},
    };
    // Catches a misspelt field name in a row; without it, value() would return an invalid QVariant
    // and the message would point at the wrong cause.
    QVERIFY(fields.contains(field));
    QCOMPARE(fields.value(field), expected);
}

void TestConfig::unusableValueFallsBackOnItsOwn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Five values that cannot be used, each in its own way: outside the range (9, -1, 0) or not
    // readable as the type (maybe, 1h). The good PrjPath stands last, behind the bad ones.
    SettingsStore store(iniWith(dir, "View=9\nVPos=-1\nJobs=0\nToolBar=maybe\nCompileTimeout=1h\nPrjPath=/kept\n"));
    openSettingsSection(store);

    const Config config = readConfig(store, QStringLiteral("/start"));
    QCOMPARE(config.view, 0);
    QVERIFY(!config.vpos.has_value());
    QCOMPARE(config.jobs, 1);
    QCOMPARE(config.toolBar, true);
    QCOMPARE(config.compileTimeout, 1800);
    // A bad neighbour does not spoil a good value.
    QCOMPARE(config.projectFolder, QStringLiteral("/kept"));
    // ListPath is not in the file at all, so it takes the start folder while PrjPath beside it
    // keeps its own value.
    QCOMPARE(config.listFolder, QStringLiteral("/start"));
}

// The values differ from the defaults, so a setting that was not written would come back as its
// default and be noticed.
void TestConfig::writtenConfigReadsBackTheSame()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    Config written;
    written.view = 2;
    written.vpos = 3120;
    written.toolBar = false;
    written.statusBar = false;
    // Begins with control bytes, to show that geometry is kept as binary data; 10 is the two bytes
    // and the eight letters.
    written.geometry = QByteArray("\x01\x02geometry", 10);
    written.compiler = QStringLiteral("C:\\Program Files\\VB98\\VB6.EXE");
    written.projectFolder = QStringLiteral("/src/開発");
    written.listFolder = QStringLiteral("/lists");
    written.jobs = 6;
    written.checkReferences = true;
    {
        SettingsStore store(ini);
        openSettingsSection(store);
        writeConfig(store, written);
        // Puts the values into the file before the second store opens it.
        store.sync();
    }

    SettingsStore store(ini);
    openSettingsSection(store);
    // "/start" is none of the written folders, so a folder lost on the way would show up here.
    const Config read = readConfig(store, QStringLiteral("/start"));
    QCOMPARE(read.view, written.view);
    QCOMPARE(read.vpos, written.vpos);
    QCOMPARE(read.toolBar, written.toolBar);
    QCOMPARE(read.statusBar, written.statusBar);
    QCOMPARE(read.geometry, written.geometry);
    QCOMPARE(read.compiler, written.compiler);
    QCOMPARE(read.projectFolder, written.projectFolder);
    QCOMPARE(read.listFolder, written.listFolder);
    QCOMPARE(read.jobs, written.jobs);
    QCOMPARE(read.checkReferences, written.checkReferences);
}

// Changes four settings in a Config and writes it, then finds the old values still in the file:
// writeConfig leaves them out, so a program that saves on exit does not overwrite what was entered
// by hand.
void TestConfig::writeLeavesHandEditedSettingsAlone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = iniWith(dir, "CodePage=CP1252\nCompileTimeout=60\nWine=wine64\nRecentFiles=/a.bset\n");
    {
        SettingsStore store(ini);
        openSettingsSection(store);
        Config changed = readConfig(store);
        changed.codePage = QStringLiteral("CP932");
        changed.compileTimeout = 5;
        changed.wine = QStringLiteral("other");
        changed.recentFiles.clear();
        writeConfig(store, changed);
        store.sync();
    }
    SettingsStore store(ini);
    openSettingsSection(store);
    const Config read = readConfig(store);
    QCOMPARE(read.codePage, QStringLiteral("CP1252"));
    QCOMPARE(read.compileTimeout, 60);
    QCOMPARE(read.wine, QStringLiteral("wine64"));
    QCOMPARE(read.recentFiles, QStringList {QStringLiteral("/a.bset")});
}

// An unknown name must give a failure whose message holds both the rejected name and the code page
// used in its place. Setting CP932 first makes it visible if the earlier choice were simply kept.
void TestConfig::unknownCodePageIsReportedOnceWithTheOneUsed()
{
    Config config;
    config.codePage = QStringLiteral("CP932");
    QVERIFY(configureCodePage(config).isOk());
    QCOMPARE(TextCodec::legacyCodePage(), 932);

    config.codePage = QStringLiteral("nonsense");
    const Result unknown = configureCodePage(config);
    QVERIFY(!unknown);
    QVERIFY(unknown.message().contains(QStringLiteral("「nonsense」")));
    QVERIFY(unknown.message().contains(TextCodec::name()));
    // The system's is used, not the one configured before.
    config.codePage.clear();
    QVERIFY(configureCodePage(config).isOk());
    // The message puts the code page used between full-width parentheses; the two section() calls
    // cut out that text. It must be the name an empty setting leads to.
    QCOMPARE(TextCodec::name(), unknown.message().section(QStringLiteral("（"), 1).section(QStringLiteral("）"), 0, 0));
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"

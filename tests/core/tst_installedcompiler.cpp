// The IDE where its setup put it: the setup keys, then the usual folders,
// through fake sources on every platform; the real sources of this host over
// a Wine prefix made for the test (elsewhere than Windows) or over the
// registry of the test's own Wine prefix (on Windows).
#include "compile/InstalledCompiler.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <QScopeGuard>
#include <QSettings>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace vbfleet;

namespace {

// A registry row as the tables write it: "key|value name|data".
using Rows = QStringList;

bool writeFile(const QString &path, const QByteArray &bytes = "MZ")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A machine where a setup ran: its registry and its files, found without
// regard to case as Windows finds them; the disk's spelling comes back.
InstalledCompilerSources fakeMachine(const Rows &registry, const QStringList &files, const QStringList &programFolders)
{
    auto values = std::make_shared<QHash<QString, QString>>();
    for (const QString &row : registry) {
        const QStringList parts = row.split(u'|');
        values->insert((parts[0] + u'|' + parts[1]).toLower(), parts[2]);
    }
    InstalledCompilerSources sources;
    sources.machineValue
        = [values](const QString &key, const QString &name) { return values->value((key + u'|' + name).toLower()); };
    // The tables write Windows paths, which the lookup joins with its own
    // separator on every host.
    const auto clean = [](QString path) { return QDir::cleanPath(path.replace(u'\\', u'/')); };
    sources.findFile = [files, clean](const QString &path) {
        const QString wanted = clean(path);
        for (const QString &file : files) {
            if (clean(file).compare(wanted, Qt::CaseInsensitive) == 0)
                return file;
        }
        return QString();
    };
    sources.hostFolder = [](const QString &folder) { return folder; };
    sources.programFolders = programFolders;
    return sources;
}

const QString kVb6Key = QStringLiteral("SOFTWARE\\Microsoft\\VisualStudio\\6.0\\Setup\\Microsoft Visual Basic");
const QString kVb6Key32
    = QStringLiteral("SOFTWARE\\WOW6432Node\\Microsoft\\VisualStudio\\6.0\\Setup\\Microsoft Visual Basic");
const QString kVb5Key = QStringLiteral("SOFTWARE\\Microsoft\\Visual Basic\\5.0");
const QString kX86 = QStringLiteral("C:\\Program Files (x86)");
const QString kPf = QStringLiteral("C:\\Program Files");

QString row(const QString &key, const QString &name, const QString &data)
{
    return key + u'|' + name + u'|' + data;
}

} // namespace

class TestInstalledCompiler : public QObject {
    Q_OBJECT

private slots:
    void findsWhereTheSetupPutIt_data();
    void findsWhereTheSetupPutIt();
    void readsWineRegistryFiles_data();
    void readsWineRegistryFiles();
#ifdef Q_OS_WIN
    void findsTheIdeTheRegistryNames_data();
    void findsTheIdeTheRegistryNames();
#else
    void findsTheIdeInTheWinePrefix_data();
    void findsTheIdeInTheWinePrefix();
#endif
};

void TestInstalledCompiler::findsWhereTheSetupPutIt_data()
{
    QTest::addColumn<Rows>("registry");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");

    const QString usual6 = kX86 + QStringLiteral("\\Microsoft Visual Studio\\VB98\\VB6.EXE");
    const QString usual6Native = kPf + QStringLiteral("\\Microsoft Visual Studio\\VB98\\VB6.EXE");
    const QString usual5 = kX86 + QStringLiteral("\\DevStudio\\VB\\VB5.EXE");

    QTest::newRow("the VB6 key, spelled otherwise than the disk")
        << Rows {row(kVb6Key, QStringLiteral("ProductDir"), QStringLiteral("D:\\VS6\\VB98"))}
        << QStringList {QStringLiteral("D:\\vs6\\Vb98\\vb6.exe"), usual6} << QStringLiteral("D:\\vs6\\Vb98\\vb6.exe");
    QTest::newRow("a 32-bit setup's key before the native one")
        << Rows {row(kVb6Key, QStringLiteral("ProductDir"), QStringLiteral("D:\\A")),
                 row(kVb6Key32, QStringLiteral("ProductDir"), QStringLiteral("D:\\B"))}
        << QStringList {QStringLiteral("D:\\A\\VB6.EXE"), QStringLiteral("D:\\B\\VB6.EXE")}
        << QStringLiteral("D:\\B\\VB6.EXE");
    QTest::newRow("a key's folder with blanks and a closing backslash")
        << Rows {row(kVb6Key32, QStringLiteral("ProductDir"), QStringLiteral(" D:\\VS 6\\VB98\\ "))}
        << QStringList {QStringLiteral("D:\\VS 6\\VB98\\VB6.EXE")} << QStringLiteral("D:\\VS 6\\VB98\\VB6.EXE");
    QTest::newRow("a key whose folder lost the IDE: the usual folder")
        << Rows {row(kVb6Key, QStringLiteral("ProductDir"), QStringLiteral("D:\\Gone"))} << QStringList {usual6}
        << usual6;
    QTest::newRow("VB6's key before VB5's")
        << Rows {row(kVb5Key, QStringLiteral("InstallDir"), QStringLiteral("D:\\VB5")),
                 row(kVb6Key, QStringLiteral("ProductDir"), QStringLiteral("D:\\VB98"))}
        << QStringList {QStringLiteral("D:\\VB5\\VB5.EXE"), QStringLiteral("D:\\VB98\\VB6.EXE")}
        << QStringLiteral("D:\\VB98\\VB6.EXE");
    QTest::newRow("VB5 alone, by its key")
        << Rows {row(kVb5Key, QStringLiteral("InstallDir"), QStringLiteral("D:\\VB5"))}
        << QStringList {QStringLiteral("D:\\VB5\\VB5.EXE")} << QStringLiteral("D:\\VB5\\VB5.EXE");
    QTest::newRow("VB5 under Visual Studio 97's key")
        << Rows {row(QStringLiteral("SOFTWARE\\Microsoft\\VisualStudio\\5.0\\Setup\\Microsoft Visual Basic"),
                     QStringLiteral("ProductDir"), QStringLiteral("D:\\DevStudio\\VB"))}
        << QStringList {QStringLiteral("D:\\DevStudio\\VB\\VB5.EXE")} << QStringLiteral("D:\\DevStudio\\VB\\VB5.EXE");
    QTest::newRow("VB5's key names a folder with VB6 only: the key is VB5's")
        << Rows {row(kVb5Key, QStringLiteral("InstallDir"), QStringLiteral("D:\\VB"))}
        << QStringList {QStringLiteral("D:\\VB\\VB6.EXE")} << QString();
    QTest::newRow("a value under another name does not count")
        << Rows {row(kVb6Key, QStringLiteral("InstallDir"), QStringLiteral("D:\\VB98"))}
        << QStringList {QStringLiteral("D:\\VB98\\VB6.EXE")} << QString();
    QTest::newRow("no keys: Program Files (x86) first") << Rows {} << QStringList {usual6Native, usual6} << usual6;
    QTest::newRow("no keys: the native Program Files") << Rows {} << QStringList {usual6Native} << usual6Native;
    QTest::newRow("no keys: VB6 in either folder before VB5")
        << Rows {} << QStringList {usual5, usual6Native} << usual6Native;
    QTest::newRow("no keys: VB5 in DevStudio") << Rows {} << QStringList {usual5} << usual5;
    QTest::newRow("the usual folder's VB5.EXE in VB98 is no VB6")
        << Rows {} << QStringList {kX86 + QStringLiteral("\\Microsoft Visual Studio\\VB98\\VB5.EXE")} << QString();
    QTest::newRow("nothing installed") << Rows {} << QStringList {} << QString();
}

void TestInstalledCompiler::findsWhereTheSetupPutIt()
{
    QFETCH(Rows, registry);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QCOMPARE(findInstalledCompiler(fakeMachine(registry, files, {kX86, kPf})), expected);
}

void TestInstalledCompiler::readsWineRegistryFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    const QByteArray head = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
    const QByteArray key = "[Software\\\\Wow6432Node\\\\Microsoft\\\\VisualStudio\\\\6.0\\\\Setup\\\\Microsoft Visual "
                           "Basic] 1734567890\n#time=1db5a7e2c3f4a10\n";
    QTest::newRow("as Wine writes it") << head + key
            + "\"ProductDir\"=\"C:\\\\Program Files (x86)\\\\Microsoft Visual Studio\\\\VB98\"\n"
                                       << QStringLiteral("C:\\Program Files (x86)\\Microsoft Visual Studio\\VB98");
    QTest::newRow("letter case of key and name") << head + key.toLower() + "\"productdir\"=\"C:\\\\VB98\"\n"
                                                 << QStringLiteral("C:\\VB98");
    QTest::newRow("an expandable string") << head + key + "\"ProductDir\"=str(2):\"C:\\\\VB98\"\n"
                                          << QStringLiteral("C:\\VB98");
    QTest::newRow("escapes: a quote, a name in Japanese")
        << head + key + "\"ProductDir\"=\"C:\\\\\\x958b\\x767a\\\\\\\"VB\\\"\"\n"
        << QStringLiteral("C:\\開発\\\"VB\"");
    QTest::newRow("other values and keys around it")
        << head + "[Software\\\\Other] 1\n\"ProductDir\"=\"C:\\\\Wrong\"\n\n" + key
            + "\"Edition\"=\"x\"\n@=\"default\"\n\"ProductDir\"=\"C:\\\\Right\"\n\n"
              "[Software\\\\Wow6432Node\\\\Microsoft\\\\VisualStudio\\\\6.0\\\\Setup\\\\Microsoft Visual Basic\\\\"
              "Sub] 1\n\"ProductDir\"=\"C:\\\\Sub\"\n"
        << QStringLiteral("C:\\Right");
    QTest::newRow("a key below it is not the key") << head
            + "[Software\\\\Wow6432Node\\\\Microsoft\\\\VisualStudio\\\\6.0\\\\Setup\\\\Microsoft Visual Basic\\\\"
              "Sub] 1\n\"ProductDir\"=\"C:\\\\Sub\"\n"
                                                   << QString();
    QTest::newRow("a number is no folder") << head + key + "\"ProductDir\"=dword:00000001\n" << QString();
    QTest::newRow("an unterminated string") << head + key + "\"ProductDir\"=\"C:\\\\VB98\n" << QString();
    QTest::newRow("CRLF lines") << QByteArray(head + key + "\"ProductDir\"=\"C:\\\\VB98\"\n").replace("\n", "\r\n")
                                << QStringLiteral("C:\\VB98");
    QTest::newRow("empty file") << QByteArray() << QString();
}

void TestInstalledCompiler::readsWineRegistryFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QCOMPARE(wineRegistryValue(file, kVb6Key32, QStringLiteral("ProductDir")), expected);
}

#ifndef Q_OS_WIN

void TestInstalledCompiler::findsTheIdeInTheWinePrefix_data()
{
    QTest::addColumn<QByteArray>("registry"); // system.reg's text after its head
    QTest::addColumn<QStringList>("files"); // below the prefix
    QTest::addColumn<QString>("expected"); // below the prefix; empty: none

    const QByteArray key = "[Software\\\\Wow6432Node\\\\Microsoft\\\\VisualStudio\\\\6.0\\\\Setup\\\\Microsoft Visual "
                           "Basic] 1734567890\n";
    QTest::newRow("the registry's folder on drive C:, spelled otherwise on the disk")
        << key + "\"ProductDir\"=\"C:\\\\Program Files (x86)\\\\Microsoft Visual Studio\\\\VB98\"\n"
        << QStringList {QStringLiteral("drive_c/Program Files (x86)/Microsoft Visual Studio/vb98/Vb6.exe")}
        << QStringLiteral("drive_c/Program Files (x86)/Microsoft Visual Studio/vb98/Vb6.exe");
    QTest::newRow("the registry's folder on a drive of the prefix's own")
        << key + "\"ProductDir\"=\"D:\\\\Tools\\\\VB98\"\n"
        << QStringList {QStringLiteral("ddrive/Tools/VB98/VB6.EXE")} << QStringLiteral("ddrive/Tools/VB98/VB6.EXE");
    QTest::newRow("a drive the prefix lacks: the usual folder")
        << key + "\"ProductDir\"=\"Q:\\\\VB98\"\n"
        << QStringList {QStringLiteral("drive_c/Program Files/Microsoft Visual Studio/VB98/VB6.EXE")}
        << QStringLiteral("drive_c/Program Files/Microsoft Visual Studio/VB98/VB6.EXE");
    QTest::newRow("no key: VB5 in DevStudio")
        << QByteArray() << QStringList {QStringLiteral("drive_c/Program Files (x86)/DevStudio/VB/VB5.EXE")}
        << QStringLiteral("drive_c/Program Files (x86)/DevStudio/VB/VB5.EXE");
    QTest::newRow("nothing installed") << QByteArray() << QStringList {} << QString();
}

void TestInstalledCompiler::findsTheIdeInTheWinePrefix()
{
    QFETCH(QByteArray, registry);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QDir root(QDir(home.path()).filePath(QStringLiteral(".wine")));
    QVERIFY(root.mkpath(QStringLiteral("drive_c")));
    QVERIFY(root.mkpath(QStringLiteral("ddrive")));
    QVERIFY(root.mkpath(QStringLiteral("dosdevices")));
    QCOMPARE(::symlink("../drive_c", QFile::encodeName(root.filePath(QStringLiteral("dosdevices/c:"))).constData()), 0);
    QCOMPARE(::symlink("../ddrive", QFile::encodeName(root.filePath(QStringLiteral("dosdevices/d:"))).constData()), 0);
    QVERIFY(writeFile(root.filePath(QStringLiteral("system.reg")), "WINE REGISTRY Version 2\n\n" + registry));
    for (const QString &file : files)
        QVERIFY(writeFile(root.filePath(file)));

    // The prefix WINEPREFIX names, and without it the one in the home folder.
    QProcessEnvironment named;
    named.insert(QStringLiteral("WINEPREFIX"), root.path());
    QProcessEnvironment inHome;
    inHome.insert(QStringLiteral("HOME"), home.path());
    for (const QProcessEnvironment &environment : {named, inHome}) {
        const QString found = findInstalledCompiler(systemCompilerSources(environment));
        if (expected.isEmpty()) {
            QCOMPARE(found, QString());
            continue;
        }
        // The disk's spelling; a drive's path goes through its link.
        QCOMPARE(QFileInfo(found).fileName(), QFileInfo(expected).fileName());
        QCOMPARE(QFileInfo(found).canonicalFilePath(), QFileInfo(root.filePath(expected)).canonicalFilePath());
    }

    // A home without a prefix has nothing to search.
    QProcessEnvironment elsewhere;
    elsewhere.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("drive_c")));
    QCOMPARE(findInstalledCompiler(systemCompilerSources(elsewhere)), QString());
}

#else

void TestInstalledCompiler::findsTheIdeTheRegistryNames_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("a 64-bit setup's key") << int(QSettings::Registry64Format);
    QTest::newRow("a 32-bit setup's key, below WOW6432Node") << int(QSettings::Registry32Format);
}

void TestInstalledCompiler::findsTheIdeTheRegistryNames()
{
    QFETCH(int, format);
    const auto settingsFormat = QSettings::Format(format);
    // Where the key lands, seen from the 64-bit view, which is where the test
    // looks and cleans up.
    const QString base = settingsFormat == QSettings::Registry32Format
        ? QStringLiteral("SOFTWARE\\WOW6432Node\\Microsoft")
        : QStringLiteral("SOFTWARE\\Microsoft");
    // The key's path, each level below SOFTWARE\Microsoft; the test removes
    // the levels it made and leaves those that were there.
    const QStringList levels {QStringLiteral("VisualStudio"), QStringLiteral("6.0"), QStringLiteral("Setup"),
                              QStringLiteral("Microsoft Visual Basic")};
    const auto keyExists = [&](const QString &path) {
        HKEY key = nullptr;
        const QString full = base + u'\\' + path;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(full.utf16()), 0,
                          KEY_READ | KEY_WOW64_64KEY, &key)
            != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    };
    QString firstMade;
    QString path;
    for (const QString &level : levels) {
        path += (path.isEmpty() ? QString() : QStringLiteral("\\")) + level;
        if (firstMade.isEmpty() && !keyExists(path))
            firstMade = path;
    }
    const QString keyPath = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\") + path;
    if (QSettings(keyPath, settingsFormat).contains(QStringLiteral("ProductDir")))
        QSKIP("this machine has VB6's setup key of its own");

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString ide = QDir::toNativeSeparators(folder.filePath(QStringLiteral("Vs6/Vb98/vb6.exe")));
    QVERIFY(writeFile(ide));
    const auto cleanup = qScopeGuard([&] {
        if (firstMade.isEmpty()) {
            QSettings(keyPath, settingsFormat).remove(QStringLiteral("ProductDir"));
            return;
        }
        // QSettings leaves the keys it made; the system removes them.
        HKEY parent = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(base.utf16()), 0,
                          KEY_ALL_ACCESS | KEY_WOW64_64KEY, &parent)
            == ERROR_SUCCESS) {
            RegDeleteTreeW(parent, reinterpret_cast<const wchar_t *>(firstMade.utf16()));
            RegDeleteKeyExW(parent, reinterpret_cast<const wchar_t *>(firstMade.utf16()), KEY_WOW64_64KEY, 0);
            RegCloseKey(parent);
        }
        QVERIFY(!keyExists(firstMade));
    });
    {
        QSettings key(keyPath, settingsFormat);
        key.setValue(QStringLiteral("ProductDir"),
                     QDir::toNativeSeparators(folder.filePath(QStringLiteral("VS6\\VB98"))));
        key.sync();
        if (key.status() != QSettings::NoError)
            QSKIP("the machine's registry cannot be written here");
    }

    // The other setup keys, which the lookup reads too: it must not make them.
    QStringList absent;
    for (const QString &other : {QStringLiteral("SOFTWARE\\WOW6432Node\\Microsoft\\VisualStudio"),
                                 QStringLiteral("SOFTWARE\\Microsoft\\VisualStudio"),
                                 QStringLiteral("SOFTWARE\\WOW6432Node\\Microsoft\\Visual Basic"),
                                 QStringLiteral("SOFTWARE\\Microsoft\\Visual Basic")}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(other.utf16()), 0,
                          KEY_READ | KEY_WOW64_64KEY, &key)
            == ERROR_SUCCESS)
            RegCloseKey(key);
        else
            absent << other;
    }

    // No Program Files folders: only the key can lead there.
    QProcessEnvironment environment;
    QCOMPARE(findInstalledCompiler(systemCompilerSources(environment)).toLower(), ide.toLower());
    for (const QString &other : absent) {
        HKEY key = nullptr;
        const bool made = RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t *>(other.utf16()), 0,
                                        KEY_READ | KEY_WOW64_64KEY, &key)
            == ERROR_SUCCESS;
        if (made)
            RegCloseKey(key);
        QVERIFY2(!made, qPrintable(other));
    }
}

#endif

QTEST_GUILESS_MAIN(TestInstalledCompiler)
#include "tst_installedcompiler.moc"

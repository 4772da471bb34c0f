// Running a Windows compiler through Wine, without Wine: recognising Windows
// programs, finding the compiler's prefix, its drives and the Windows form
// of host paths, and the command that results. All over a fake prefix tree.
#include "PinnedTexts.h"
#include "compile/CompilerCommand.h"
#include "compile/WineCompiler.h"

#include "ProjectTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vbfleet;

namespace {

// The smallest file that passes for a Windows program: a DOS header whose
// e_lfanew points at a PE signature.
QByteArray peImage(quint32 peOffset = 0x80, const QByteArray &signature = QByteArray("PE\0\0", 4))
{
    // At least 64 bytes, so that the four bytes at 0x3c always fit. For offsets of 64 and up the
    // signature appended below lands exactly at peOffset: 0x80 gives 128 bytes and then "PE\0\0".
    QByteArray bytes(qMax(int(peOffset), 64), '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The offset is stored low byte first, so 0x400 becomes 00 04 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[0x3c + i] = char((peOffset >> (8 * i)) & 0xff);
    // The zeros behind the signature keep the file from ending right at it, so a reader that takes
    // more than four bytes there still finds data.
    bytes += signature + QByteArray(64, '\0');
    return bytes;
}

// Makes the link's folder first. The target is stored as given and need not exist, so a relative
// one counts from the folder the link is in. QVERIFY2 leaves only this helper when it fails: the
// failure is recorded, but the caller runs on.
void link(const QString &target, const QString &linkPath)
{
    QDir().mkpath(QFileInfo(linkPath).absolutePath());
    QVERIFY2(QFile::link(target, linkPath), qPrintable(linkPath));
}

// Swaps separators only and adds no drive, so callers put "Z:" in front: /tmp/a turns into \tmp\a.
QString windowsForm(const QString &hostPath)
{
    return QString(hostPath).replace(u'/', u'\\');
}

} // namespace

// All tests read one folder tree that is built once; the only files added later go into detect/.
// Each _data slot supplies the rows for the slot of the same name, mostly as paths relative to the
// tree, which the test then makes absolute.
class TestWineCompiler : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before all others, and skips them if it fails, so the tests may
    // rely on m_tree being set.
    void initTestCase();

    void recognisesWindowsPrograms_data();
    void recognisesWindowsPrograms();

    void findsTheCompilersPrefix_data();
    void findsTheCompilersPrefix();

    void drivesComeFromDosdevicesLinks_data();
    void drivesComeFromDosdevicesLinks();

    void translatesHostPaths_data();
    void translatesHostPaths();

    void compilerCommandRunsThroughWine();
    void nativeCompilerCommandStaysAsItIs();
    void cannotStartSaysWhy_data();
    void cannotStartSaysWhy();

private:
    // Dereferences m_tree, so it may be called only after initTestCase() has created the tree.
    QString path(const QString &relative) const { return m_tree->path(relative); }
    WinePrefix prefix(const QString &name) const { return WinePrefix(path(name)); }

    // Owns the folder on disk and removes it when the test object goes. Declared before m_tree, so
    // the tree object is destroyed first.
    QTemporaryDir m_dir;
    std::unique_ptr<ProjectTree> m_tree;
};

// root/
//   prefix/            drive_c, dosdevices: c: d: e: z:, and entries that are no drives
//   noroot/            drive_c, dosdevices: c: only
//   fresh/             drive_c, no dosdevices yet
//   other/             drive_c (a WINEPREFIX)
//   data/, data/deep/, data/deeper/, elsewhere/
void TestWineCompiler::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_tree = std::make_unique<ProjectTree>(m_dir.path());
    m_tree->writeBytes(QStringLiteral("prefix/drive_c/Program Files/VB98/VB6.EXE"), peImage());
    // A second drive_c below the first one, so that two folders qualify as the prefix of this
    // compiler.
    m_tree->writeBytes(QStringLiteral("prefix/drive_c/games/drive_c/VB98/VB6.EXE"), peImage());
    m_tree->writeBytes(QStringLiteral("noroot/drive_c/VB98/VB6.EXE"), peImage());
    m_tree->writeBytes(QStringLiteral("fresh/drive_c/VB98/VB6.EXE"), peImage());
    m_tree->writeBytes(QStringLiteral("outside/VB98/VB6.EXE"), peImage());
    // A script without an MZ header, so it counts as a native compiler that needs no Wine.
    m_tree->writeBytes(QStringLiteral("native/vb6"), "#!/bin/sh\nexit 0\n");
    // "empty" serves twice: as a WINEPREFIX without drive_c and as a PATH folder without wine.
    // "missing" must not be added here, since the link x: has to dangle.
    for (const char *folder : {"other/drive_c", "empty", "data/deep", "data/deeper", "elsewhere", "bin"})
        QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));

    // Relative to dosdevices, so it leads to prefix/drive_c; the links to data below are absolute,
    // and both kinds have to be read.
    link(QStringLiteral("../drive_c"), path(QStringLiteral("prefix/dosdevices/c:")));
    link(path(QStringLiteral("data")), path(QStringLiteral("prefix/dosdevices/d:")));
    // Lies inside the target of d:, so files in data/deep can be reached through two drives.
    link(path(QStringLiteral("data/deep")), path(QStringLiteral("prefix/dosdevices/e:")));
    link(QStringLiteral("/"), path(QStringLiteral("prefix/dosdevices/z:")));
    link(QStringLiteral("/dev/null"), path(QStringLiteral("prefix/dosdevices/c::")));
    link(QStringLiteral("/dev/ttyS0"), path(QStringLiteral("prefix/dosdevices/com1")));
    link(path(QStringLiteral("missing")), path(QStringLiteral("prefix/dosdevices/x:")));
    // The only link in this prefix. Without a z: to the root, host paths outside drive_c have no
    // Windows form here.
    link(QStringLiteral("../drive_c"), path(QStringLiteral("noroot/dosdevices/c:")));
    link(path(QStringLiteral("data")), path(QStringLiteral("link-to-data")));
    link(path(QStringLiteral("prefix/drive_c/Program Files/VB98")), path(QStringLiteral("vb-link")));

    // The executable bit is added on top of the permissions the file already has, so that the
    // search for wine can accept it. The tests compare the resulting command and don't start it
    // themselves.
    const QString wine = m_tree->writeBytes(QStringLiteral("bin/wine"), "#!/bin/sh\nexit 0\n");
    QVERIFY(QFile::setPermissions(wine, QFile::permissions(wine) | QFile::ExeOwner));
}

void TestWineCompiler::recognisesWindowsPrograms_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("windows");

    QTest::newRow("PE program") << peImage() << true;
    // The signature sits 1024 bytes into the file, so looking at the first few hundred bytes isn't
    // enough; the offset has to be followed.
    QTest::newRow("PE header far into the file") << peImage(0x400) << true;
    // The literal converts to a QByteArray that ends at the first zero, so just "NE" is passed;
    // the zeros after it come from the padding in peImage().
    QTest::newRow("DOS program, NE header") << peImage(0x80, "NE\0\0") << false;
    // Cut to 130 bytes: offset 128 is still inside the file, but only "PE" is left of the four
    // signature bytes.
    QTest::newRow("e_lfanew past the end") << peImage().left(0x82) << false;
    // Too short to hold the offset field at 0x3c, which must not be read beyond the end.
    QTest::newRow("MZ and nothing else") << QByteArray("MZ") << false;
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the E of ELF is one.
    QTest::newRow("ELF program") << QByteArray("\x7f"
                                               "ELF\x02\x01\x01")
                                        .append(120, '\0')
                                 << false;
    QTest::newRow("shell script") << QByteArray("#!/bin/sh\nexec wine VB6.EXE \"$@\"\n") << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestWineCompiler::recognisesWindowsPrograms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, windows);
    // The row's name becomes the file name, so each row has a file of its own. All of them end in
    // .exe, even the script, so the answer can come only from the contents.
    const QString file
        = m_tree->writeBytes(QStringLiteral("detect/") + QTest::currentDataTag() + QStringLiteral(".exe"), bytes);
    QCOMPARE(isWindowsExecutable(file), windows);
    QCOMPARE(WineCompiler::needsWine(file), windows);
}

void TestWineCompiler::findsTheCompilersPrefix_data()
{
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QString>("winePrefix"); // relative to the tree; "" = unset
    QTest::addColumn<QString>("expected"); // "" = none

    QTest::newRow("inside drive_c") << "prefix/drive_c/Program Files/VB98/VB6.EXE"
                                    << ""
                                    << "prefix";
    // WINEPREFIX names a usable prefix here, yet the one the compiler is installed in has to win.
    QTest::newRow("own prefix beats WINEPREFIX") << "prefix/drive_c/Program Files/VB98/VB6.EXE"
                                                 << "other"
                                                 << "prefix";
    QTest::newRow("nearest of nested prefixes") << "prefix/drive_c/games/drive_c/VB98/VB6.EXE"
                                                << ""
                                                << "prefix/drive_c/games";
    // No folder in the path as written is called drive_c; it shows up only once vb-link is
    // resolved.
    QTest::newRow("through a linked folder") << "vb-link/VB6.EXE"
                                             << ""
                                             << "prefix";
    QTest::newRow("outside, WINEPREFIX") << "outside/VB98/VB6.EXE"
                                         << "other"
                                         << "other";
    QTest::newRow("outside, WINEPREFIX without drive_c") << "outside/VB98/VB6.EXE"
                                                         << "empty"
                                                         << "";
    QTest::newRow("outside, no WINEPREFIX") << "outside/VB98/VB6.EXE"
                                            << ""
                                            << "";
}

void TestWineCompiler::findsTheCompilersPrefix()
{
    QFETCH(QString, compiler);
    QFETCH(QString, winePrefix);
    QFETCH(QString, expected);
    // An unset WINEPREFIX is passed as a null string. Sending "" through path() would build a path
    // from the tree's folder instead of leaving the value out.
    const std::optional<WinePrefix> found
        = WinePrefix::find(path(compiler), winePrefix.isEmpty() ? QString() : path(winePrefix));
    QCOMPARE(found.has_value(), !expected.isEmpty());
    // Both sides are made canonical, because the temporary folder may itself be reached through a
    // link and the same prefix could then be spelt in two ways.
    if (found)
        QCOMPARE(QFileInfo(found->path()).canonicalFilePath(), QFileInfo(path(expected)).canonicalFilePath());
}

void TestWineCompiler::drivesComeFromDosdevicesLinks_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("letters");

    // "c::" (a raw device), "com1" and the dangling "x:" are no drives.
    QTest::newRow("links") << "prefix"
                           << "CDEZ";
    QTest::newRow("no root drive") << "noroot"
                                   << "C";
    // Without a dosdevices folder, C: for drive_c and Z: for the root are assumed.
    QTest::newRow("not started yet") << "fresh"
                                     << "CZ";
}

void TestWineCompiler::drivesComeFromDosdevicesLinks()
{
    QFETCH(QString, prefix);
    QFETCH(QString, letters);
    // The fetched column is also called prefix and hides the member function, hence this->.
    const WinePrefix read = this->prefix(prefix);
    QString found;
    for (const WinePrefix::Drive &drive : read.drives())
        found += drive.letter;
    // Sorted, so the test doesn't depend on the order in which drives() lists them.
    std::sort(found.begin(), found.end());
    QCOMPARE(found, letters);
}

void TestWineCompiler::translatesHostPaths_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("hostPath"); // relative to the tree unless absolute
    QTest::addColumn<QString>("windowsPath"); // "<root>" = the tree in Windows form; "" = none

    QTest::newRow("compiler on C:") << "prefix"
                                    << "prefix/drive_c/Program Files/VB98/VB6.EXE"
                                    << R"(C:\Program Files\VB98\VB6.EXE)";
    // The drive's folder itself keeps the backslash, as "C:" alone would mean the current folder
    // on that drive.
    QTest::newRow("drive's own folder") << "prefix"
                                        << "prefix/drive_c"
                                        << "C:\\";
    // Neither the folder windows nor the file exists, so the link has to be resolved without the
    // whole path being there.
    QTest::newRow("through the dosdevices link") << "prefix"
                                                 << "prefix/dosdevices/c:/windows/notyet.dll"
                                                 << "C:\\windows\\notyet.dll";
    QTest::newRow("absolute link, spaces") << "prefix"
                                           << "data/my proj/a.vbp"
                                           << "D:\\my proj\\a.vbp";
    // Both d: (data) and e: (data/deep) contain this file. The deeper target wins, which gives
    // E:\a.vbp and not D:\deep\a.vbp.
    QTest::newRow("longest target wins") << "prefix"
                                         << "data/deep/a.vbp"
                                         << "E:\\a.vbp";
    // "data/deeper" starts with the same letters as "data/deep", the target of e:. Comparing plain
    // text would pick E:, so the match has to end at a folder boundary.
    QTest::newRow("name by name, not by letters") << "prefix"
                                                  << "data/deeper/a.vbp"
                                                  << "D:\\deeper\\a.vbp";
    QTest::newRow("through a linked folder") << "prefix"
                                             << "link-to-data/sub/a.vbp"
                                             << "D:\\sub\\a.vbp";
    QTest::newRow("other folders on Z:") << "prefix"
                                         << "elsewhere/x y/a.vbp"
                                         << R"(<root>\elsewhere\x y\a.vbp)";
    QTest::newRow("dot-dot resolved") << "prefix"
                                      << "data/../elsewhere/a.vbp"
                                      << "<root>\\elsewhere\\a.vbp";
    // x: points at this very folder, but a dangling link is no drive, so the path falls to Z:.
    QTest::newRow("under a dangling drive") << "prefix"
                                            << "missing/a.vbp"
                                            << "<root>\\missing\\a.vbp";
    QTest::newRow("system folder") << "prefix"
                                   << "/tmp/vbf1_a.cmp"
                                   << "Z:\\tmp\\vbf1_a.cmp";
    // The @ tells the test to strip it and pass the rest as it is; without it the path would be
    // made absolute. A relative path has no translation.
    QTest::newRow("relative") << "prefix"
                              << "@a.vbp"
                              << "";
    // A backslash is an ordinary character in a host file name but a separator on Windows, so the
    // name cannot be expressed there.
    QTest::newRow("backslash in a name") << "prefix"
                                         << "elsewhere/a\\b.vbp"
                                         << "";
    QTest::newRow("no root drive, outside") << "noroot"
                                            << "elsewhere/a.vbp"
                                            << "";
    QTest::newRow("no root drive, inside") << "noroot"
                                           << "noroot/drive_c/VB98/VB6.EXE"
                                           << "C:\\VB98\\VB6.EXE";
    QTest::newRow("not started yet, inside") << "fresh"
                                             << "fresh/drive_c/VB98/VB6.EXE"
                                             << "C:\\VB98\\VB6.EXE";
    QTest::newRow("not started yet, outside") << "fresh"
                                              << "elsewhere/a.vbp"
                                              << "<root>\\elsewhere\\a.vbp";
}

void TestWineCompiler::translatesHostPaths()
{
    QFETCH(QString, prefix);
    QFETCH(QString, hostPath);
    QFETCH(QString, windowsPath);
    const QString host = hostPath.startsWith(u'@') ? hostPath.mid(1)
        : QDir::isAbsolutePath(hostPath)           ? hostPath
                                                   : path(hostPath);
    // Expands to the tree's folder on the root drive: with a tree in /tmp/t, "<root>\a.vbp"
    // becomes Z:\tmp\t\a.vbp.
    windowsPath.replace(QStringLiteral("<root>"), QStringLiteral("Z:") + windowsForm(m_dir.path()));

    const std::optional<QString> translated = this->prefix(prefix).toWindowsPath(host);
    // No translation is compared as an empty string, which is how the rows write it.
    QCOMPARE(translated.value_or(QString()), windowsPath);
}

void TestWineCompiler::compilerCommandRunsThroughWine()
{
    QProcessEnvironment environment;
    // The first folder has no wine in it, so the search has to go on to the second.
    environment.insert(QStringLiteral("PATH"), path(QStringLiteral("empty")) + u':' + path(QStringLiteral("bin")));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("+relay"));
    // An empty setting means that wine is looked up on the PATH of the environment given here.
    const WineCompiler wine(QString(), environment);

    const QString compiler = path(QStringLiteral("prefix/drive_c/Program Files/VB98/VB6.EXE"));
    QVERIFY(wine.check(compiler));
    // The project lies under the target of d: and the output file only under the root, so one
    // command uses three drives: C:, D: and Z:.
    CommandLine command = compilerCommand(compiler, path(QStringLiteral("data/my proj/a.vbp")),
                                          path(QStringLiteral("elsewhere/vbf1_a.cmp")));
    const Result result = wine.apply(command);
    QVERIFY2(result, qPrintable(result.message()));

    QCOMPARE(command.program, path(QStringLiteral("bin/wine")));
    // The compiler moves from program to first argument, and the three paths are translated. /make
    // and /out pass unchanged, although they start with a slash like host paths.
    QCOMPARE(command.arguments,
             (QStringList {QStringLiteral("C:\\Program Files\\VB98\\VB6.EXE"), QStringLiteral("D:\\my proj\\a.vbp"),
                           QStringLiteral("/make"), QStringLiteral("/out"),
                           QStringLiteral("Z:") + windowsForm(path(QStringLiteral("elsewhere/vbf1_a.cmp")))}));
    // The environment above has no WINEPREFIX; the value is derived from where the compiler lies.
    QCOMPARE(command.environment.value(QStringLiteral("WINEPREFIX")), path(QStringLiteral("prefix")));
    // Replaces the +relay that was passed in, while LANG below is carried over untouched.
    QCOMPARE(command.environment.value(QStringLiteral("WINEDEBUG")), QStringLiteral("-all"));
    QCOMPARE(command.environment.value(QStringLiteral("LANG")), QStringLiteral("ja_JP.UTF-8"));
    // Wine builds the Windows command line itself from the argument list.
    QVERIFY(command.windowsCommandLine.isEmpty());
}

void TestWineCompiler::nativeCompilerCommandStaysAsItIs()
{
    // Neither the setting nor the environment leads to a wine, so the checks below pass only if a
    // native compiler is let through without looking for one.
    const WineCompiler wine(QStringLiteral("/no/such/wine"), QProcessEnvironment());
    const QString compiler = path(QStringLiteral("native/vb6"));
    QVERIFY(wine.check(compiler));
    const CommandLine native = compilerCommand(compiler, QStringLiteral("/p/a.vbp"), QStringLiteral("/tmp/a.cmp"));
    // apply() changes the command in place, so a copy is kept to compare with.
    CommandLine command = native;
    QVERIFY(wine.apply(command));
    QCOMPARE(command.program, native.program);
    QCOMPARE(command.arguments, native.arguments);
    QVERIFY(command.environment.isEmpty());
}

void TestWineCompiler::cannotStartSaysWhy_data()
{
    QTest::addColumn<QString>("wine"); // the setting; "<bin>" = the tree's bin folder
    QTest::addColumn<QString>("pathVariable");
    QTest::addColumn<QString>("winePrefix");
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("message"); // "<tree>" = the tree's folder

    const QString inPrefix = QStringLiteral("prefix/drive_c/Program Files/VB98/VB6.EXE");
    QTest::newRow("no wine on PATH") << ""
                                     << "empty"
                                     << "" << inPrefix << "data/a.vbp" << pinned::kNoWine;
    QTest::newRow("no PATH") << ""
                             << ""
                             << "" << inPrefix << "data/a.vbp" << pinned::kNoWine;
    // A wine does lie on PATH here, but a setting that leads nowhere is an error and doesn't fall
    // back to the search.
    QTest::newRow("set to a missing file") << "<tree>/bin/wine64"
                                           << "bin"
                                           << "" << inPrefix << "data/a.vbp" << pinned::kNoWine;
    QTest::newRow("set to a folder") << "<tree>/bin"
                                     << "bin"
                                     << "" << inPrefix << "data/a.vbp" << pinned::kNoWine;
    QTest::newRow("no prefix") << ""
                               << "bin"
                               << ""
                               << "outside/VB98/VB6.EXE"
                               << "data/a.vbp"
                               << "Wine のプレフィックスが見つかりません(<tree>/outside/VB98/VB6.EXE)";
    // With WINEPREFIX set, the message names that folder; in the row above, where it is unset, it
    // names the compiler.
    QTest::newRow("WINEPREFIX without drive_c") << ""
                                                << "bin"
                                                << "<tree>/empty"
                                                << "outside/VB98/VB6.EXE"
                                                << "data/a.vbp"
                                                << "Wine のプレフィックスが見つかりません(<tree>/empty)";
    // The compiler itself translates to C:, but data/ is outside the only drive. The output file
    // in /tmp is out of reach as well, so the expected message also fixes that the project is
    // reported first.
    QTest::newRow("project out of the drives' reach") << ""
                                                      << "bin"
                                                      << ""
                                                      << "noroot/drive_c/VB98/VB6.EXE"
                                                      << "data/a.vbp"
                                                      << "Windows のパスに直せません(<tree>/data/a.vbp)";
}

void TestWineCompiler::cannotStartSaysWhy()
{
    QFETCH(QString, wine);
    QFETCH(QString, pathVariable);
    QFETCH(QString, winePrefix);
    QFETCH(QString, compiler);
    QFETCH(QString, project);
    QFETCH(QString, message);
    const QString tree = m_dir.path();
    message.replace(QStringLiteral("<tree>"), tree);

    QProcessEnvironment environment;
    // An empty column leaves the variable out altogether instead of setting it to an empty value;
    // the same goes for WINEPREFIX.
    if (!pathVariable.isEmpty())
        environment.insert(QStringLiteral("PATH"), path(pathVariable));
    if (!winePrefix.isEmpty())
        environment.insert(QStringLiteral("WINEPREFIX"), winePrefix.replace(QStringLiteral("<tree>"), tree));
    const WineCompiler host(wine.replace(QStringLiteral("<tree>"), tree), environment);

    const CommandLine native = compilerCommand(path(compiler), path(project), QStringLiteral("/tmp/a.cmp"));
    CommandLine command = native;
    const Result result = host.apply(command);
    QVERIFY(!result);
    QCOMPARE(result.message(), message);
    // A failed apply() must leave the command as it was, with no half-translated arguments.
    QCOMPARE(command.program, native.program);
    QCOMPARE(command.arguments, native.arguments);

    // What the start-up check can know without a project says the same.
    const Result checked = host.check(path(compiler));
    // Only the path message starts with "Windows", and it depends on the project, which check()
    // isn't given, so check() succeeds there. A new message with that beginning would take this
    // branch too.
    if (message.startsWith(u"Windows"))
        QVERIFY(checked);
    else
        QCOMPARE(checked.message(), message);
}

// Creates a QCoreApplication and no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestWineCompiler)
#include "tst_winecompiler.moc"

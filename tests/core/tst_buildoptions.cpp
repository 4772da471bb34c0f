/*
 * Tests the options that hold for a whole run, the compile-time constants and the output folder,
 * along the way they take: a setting text is split, checked, put on the compiler's command line,
 * and the folder is then used when a project is evaluated. Each test builds its own options, so
 * none depends on the order of the others. The folder tests work on temporary folders, while the
 * command line tests only compare text and start no compiler.
 */
#include "ProjectTree.h"

#include "compile/CompilerCommand.h"
#include "evaluation/ProjectEvaluator.h"
#include "project/BuildOptions.h"
#include "project/ProjectFile.h"
#include "services/FileSystemCache.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace vbfleet;

// Qt Test runs the private slots as tests. A slot whose name ends in _data is no test itself: it
// fills the table for the slot it is named after, which then runs once per row.
class TestBuildOptions : public QObject {
    Q_OBJECT

private slots:
    void definesAreChecked_data();
    void definesAreChecked();
    void outDirMustTakeFiles();
    void optionsFollowTheOutputInTheIdesOrder_data();
    void optionsFollowTheOutputInTheIdesOrder();
    void outDirReplacesTheProjectsFolder();
    void evaluationLooksInTheOutDir();
};

// An accepted row fills "argument" and leaves "named" empty; a refused row does the reverse. The
// test reads just the column that fits "ok".
void TestBuildOptions::definesAreChecked_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("argument"); // what /d is given, when ok
    QTest::addColumn<QString>("named"); // the constant the refusal names

    QTest::newRow("numbers and booleans")
        << "DEBUG=1:TRACE=-2:RELEASE=True:X_1=false" << true << "DEBUG=1:TRACE=-2:RELEASE=True:X_1=false"
        << "";
    // Blanks go around the names, the values and the whole entries, so " A = 1 " becomes "A=1".
    QTest::newRow("blanks dropped") << " A = 1 : B=0 " << true << "A=1:B=0"
                                    << "";
    QTest::newRow("japanese name") << "デバッグ=1" << true << "デバッグ=1"
                                   << "";
    QTest::newRow("no value") << "A=1:B" << false << ""
                              << "B";
    QTest::newRow("empty value") << "A=" << false << ""
                                 << "A=";
    QTest::newRow("text value") << "A=\"x\"" << false << ""
                                << "A=\"x\"";
    QTest::newRow("fraction") << "A=1.5" << false << ""
                              << "A=1.5";
    QTest::newRow("name starts with digit") << "1A=1" << false << ""
                                            << "1A=1";
    QTest::newRow("name with blank") << "MY FLAG=1" << false << ""
                                     << "MY FLAG=1";
    // The colon of the drive also separates entries, so the first entry ends at "C". Its value, "1
    // /outdir C", is neither a number nor a boolean, and the message quotes that piece and not the
    // whole setting.
    QTest::newRow("switch smuggled in") << "A=1 /outdir C:\\x" << false << ""
                                        << "A=1 /outdir C";
}

void TestBuildOptions::definesAreChecked()
{
    QFETCH(QString, setting);
    QFETCH(bool, ok);
    QFETCH(QString, argument);
    QFETCH(QString, named);

    BuildOptions options;
    options.defines = splitDefines(setting);
    const Result checked = checkBuildOptions(options);
    QCOMPARE(bool(checked), ok);
    if (ok) {
        QCOMPARE(options.definesArgument(), argument);
    } else {
        QVERIFY2(checked.message().contains(named), qPrintable(checked.message()));
    }
}

// Goes through a writable folder, a path that does not exist, the path of a plain file and, on
// Unix, a folder without write permission. Only the first may pass.
void TestBuildOptions::outDirMustTakeFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    BuildOptions options;
    options.outDir = dir.path();
    QVERIFY(checkBuildOptions(options));
    QVERIFY2(QDir(dir.path()).entryList(QDir::Files).isEmpty(), "the probe leaves nothing behind");

    options.outDir = dir.filePath(QStringLiteral("missing"));
    const Result missing = checkBuildOptions(options);
    QVERIFY(!missing);
    QVERIFY(missing.message().contains(options.outDir));

    QFile file(dir.filePath(QStringLiteral("a file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file now exists on disk, so its path is refused for not being a folder, not for being
    // missing.
    file.close();
    options.outDir = file.fileName();
    QVERIFY(!checkBuildOptions(options));

#ifdef Q_OS_UNIX
    // Root is not bound by permission bits and could write into the locked folder, so the case
    // would prove nothing there.
    if (::geteuid() != 0) {
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(locked));
        // Read and execute without write: the folder can be listed and entered, but no file can be
        // created in it. A check for mere existence would pass.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        options.outDir = locked;
        const Result refused = checkBuildOptions(options);
        // Write permission comes back before the checks, because a failing QVERIFY returns from
        // the function at once and would leave the folder locked.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!refused);
        QVERIFY(refused.message().contains(locked));
    }
#endif
}

void TestBuildOptions::optionsFollowTheOutputInTheIdesOrder_data()
{
    QTest::addColumn<QString>("outDir");
    QTest::addColumn<QStringList>("defines");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("windowsLine");

    const QStringList base {QStringLiteral("C:\\P\\a b.vbp"), QStringLiteral("/make"), QStringLiteral("/out"),
                            QStringLiteral("C:\\T\\x.cmp")};
    // The program is quoted even without a blank in its path, the project because of its blank;
    // the output path has none and stays bare.
    const QString line = QStringLiteral(R"("C:\VB6\VB6.EXE" "C:\P\a b.vbp" /make /out C:\T\x.cmp)");
    QTest::newRow("none") << QString() << QStringList() << base << line;
    QTest::newRow("outdir") << "C:\\Out Dir" << QStringList() << base + QStringList {"/outdir", "C:\\Out Dir"}
                            << line + R"( /outdir "C:\Out Dir")";
    QTest::newRow("outdir with final separator")
        << "C:\\" << QStringList() << base + QStringList {"/outdir", "C:\\"} << line + R"( /outdir "C:\\")";
    // The entries are trimmed and joined with colons into one argument: "A=1" and " B = True" give
    // "A=1:B=True".
    QTest::newRow("defines") << QString() << QStringList {"A=1", " B = True"} << base + QStringList {"/d", "A=1:B=True"}
                             << line + " /d A=1:B=True";
    QTest::newRow("both") << "D:\\o" << QStringList {"A=1"} << base + QStringList {"/outdir", "D:\\o", "/d", "A=1"}
                          << line + R"( /outdir "D:\o" /d A=1)";
}

void TestBuildOptions::optionsFollowTheOutputInTheIdesOrder()
{
    QFETCH(QString, outDir);
    QFETCH(QStringList, defines);
    QFETCH(QStringList, arguments);
    QFETCH(QString, windowsLine);

    const CommandLine command = compilerCommand(QStringLiteral("C:\\VB6\\VB6.EXE"), QStringLiteral("C:\\P\\a b.vbp"),
                                                QStringLiteral("C:\\T\\x.cmp"), BuildOptions {defines, outDir});
    QCOMPARE(command.arguments, arguments);
    QCOMPARE(command.windowsCommandLine, windowsLine);
    // The folder goes through Wine's path translation like the project does.
    QList<qsizetype> paths {0, 3};
    // The arguments are project 0, /make 1, /out 2, output 3, /outdir 4 and its folder 5. The
    // constants come after the folder, so /d never shifts these indexes.
    if (!outDir.isEmpty())
        paths.append(5);
    QCOMPARE(command.pathArguments, paths);
}

void TestBuildOptions::outDirReplacesTheProjectsFolder()
{
    const ProjectOutput output = readProjectOutput(u"ExeName32=\"App.exe\"\r\nPath32=\"..\\bin\"\r\n");
    // An empty folder means no replacement: the project's own Path32 stays in force.
    QCOMPARE(output.inOutDir(QString()).outputFolder, QStringLiteral("..\\bin"));
#ifdef Q_OS_WIN
    const QString out = QStringLiteral("C:\\Release");
    QCOMPARE(QDir::toNativeSeparators(output.inOutDir(out).resolvedPath(QStringLiteral("C:\\P"))),
             QStringLiteral("C:\\Release\\App.exe"));
#else
    // The folder is absolute, so the project folder given to resolvedPath() has no part in the
    // result; only the file name App.exe is kept from the project.
    const QString out = QStringLiteral("/srv/release");
    QCOMPARE(output.inOutDir(out).resolvedPath(QStringLiteral("/p/app")), QStringLiteral("/srv/release/App.exe"));
#endif
}

void TestBuildOptions::evaluationLooksInTheOutDir()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const qint64 t = ProjectTree::base();
    // The project is dated 60 before the executable written below, so an executable that is found
    // counts as up to date.
    const QString project = tree.project(QStringLiteral("App"), t - 60);
    // Built into the run's folder only; the project's own bin is empty.
    tree.write(QStringLiteral("Release/App.exe"), {QStringLiteral("x")}, t);

    EvaluationOptions options;
    FileSystemCache cache;
    QCOMPARE(evaluateProject(cache, project, QString(), options).reason.kind, StatusReason::Kind::MissingExe);

    options.outDir = tree.path(QStringLiteral("Release"));
    // A new cache, so that nothing looked up for the first evaluation can answer for the second.
    FileSystemCache again;
    const ProjectStatus status = evaluateProject(again, project, QString(), options);
    QVERIFY2(!status.needsCompile(), qPrintable(reasonText(status.reason)));
    // Separators are brought to one form first, since the status may hold the path with those of
    // Windows.
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(status.exePath)), tree.path(QStringLiteral("Release/App.exe")));
}

// The moc file has to be included below because the Q_OBJECT class is declared in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestBuildOptions)
#include "tst_buildoptions.moc"

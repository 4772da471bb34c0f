/*
 * Checks how a project's status is worked out from its file, its sources and its executable,
 * mostly on small real trees with set file times. A test writes the tree with ProjectTree,
 * evaluates one project with evaluateProject or a whole list with evaluateRows, and compares the
 * columns, the mark and the icon. Times are offsets in seconds from one base, and the executable
 * is mostly built at 10, so 20 stands for newer and 0 for older. Further tests look up names in
 * another letter case, in legacy code pages and through FileSystemCache, whose counters show how
 * often the disk was asked. The code page is shared by the process and reset after each test.
 */
#include "PinnedTexts.h"
#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"
#include "project/ProjectFile.h"
#include "text/CodePage.h"
#include "services/FileSystemCache.h"
#include "text/TextCodec.h"

#include "ProjectTree.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace vbfleet;

// Another file of the tree: its path below the root and its time as seconds
// after ProjectTree::base() (10:15:00).
struct TreeFile
{
    QString path;
    // 10 stands for 10:15:10 and 65 for 10:16:05. The minute matters as well as the distance,
    // because the project file is compared by the minute.
    qint64 offset;
};
using TreeFiles = QList<TreeFile>;
// Lets a data row carry the list through addColumn and QFETCH. The macro has to stand outside any
// namespace, which is why the struct and the alias come before the unnamed one.
Q_DECLARE_METATYPE(TreeFiles)

namespace {

// Its folder is "App" below the root, so a plain file name in the project means "App/name" in the
// lists of tree files.
const QString kProject = QStringLiteral("App/App.vbp");

// files with a hundred more beside them in folder: a shared module folder
// of a real tree, which the lookup handles apart from small ones.
TreeFiles crowded(TreeFiles files, const QString &folder)
{
    // Adds mod000.bas to mod099.bas at offset 0. They are older than an executable built at 10, so
    // they make the folder large without being able to mark a project themselves.
    for (int n = 0; n < 100; ++n)
        files.append(TreeFile {QStringLiteral("%1/mod%2.bas").arg(folder).arg(n, 3, 10, QLatin1Char('0')), 0});
    return files;
}

// The text expected in a time column: at(15, 10) is "2024/03/07 10:15:10", the base time plus 10
// seconds.
QString at(int minute, int second)
{
    return QStringLiteral("2024/03/07 10:%1:%2")
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'));
}

// The full time text of a moment given as seconds after ProjectTree::base().
QString timeText(qint64 offset)
{
    // Worked out by Qt itself in local time and not by the code under test, so that a wrong format
    // there is noticed. An offset of -60 gives 10:14:00.
    return QDateTime::fromSecsSinceEpoch(ProjectTree::base() + offset).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// The executable as the window shows it: "\" between folders on Windows,
// as the project writes it; "/" elsewhere.
QString shown(QString path)
{
#ifdef Q_OS_WIN
    path.replace(u'/', u'\\');
#endif
    return path;
}

// Root can read a file without any permissions, so a test that takes them away proves nothing
// then. Where there is no such user the answer is false.
bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

// The functions ending in _data fill the table for the function of the same name, which is then
// run once per row. Each run builds its own temporary tree, so rows do not influence each other.
class TestEvaluation : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void statusFollowsTheRule_data();
    void statusFollowsTheRule();

    void readProjectOutputTakesLastQuotelessValue_data();
    void readProjectOutputTakesLastQuotelessValue();
    void sourceValueNamesFileAfterSemicolon_data();
    void sourceValueNamesFileAfterSemicolon();
    void hasNewerSourceComparesToTheSecond();

    void missingProjectFileIsMissing_data();
    void missingProjectFileIsMissing();
    void missingOutcomeClearsColumnsButKeepsText();
    void unreadableProjectKeepsEarlierColumns();
    void oversizeProjectIsNotRead();
    void binaryProjectIsEvaluatedWithoutCrash();
    void resultDoesNotDependOnCurrentDirectory();
    void legacyProjectWithNativeNamesResolves_data();
    void legacyProjectWithNativeNamesResolves();
    void evaluatingManyAtOnceMatchesOneByOne();

    void letterCaseResolvesAsOnWindows_data();
    void letterCaseResolvesAsOnWindows();
    void keyInAnotherCaseIsFound();
    void cp932TreeWithMixedCaseEvaluatesAsOnWindows();
    void passLooksUpEachPathOnce();
    void folderLookupsAgreeWithPathLookups_data();
    void folderLookupsAgreeWithPathLookups();
    void touchedSharedModuleMarksEveryUser();
    void referencesAreInputsWhenAsked_data();
    void referencesAreInputsWhenAsked();
};

// Runs after each function and row. Several tests choose a code page, and a leftover choice would
// change how later project files are decoded.
void TestEvaluation::cleanup()
{
    TextCodec::configure(QString());
}

// The rule row by row. An executable counts as out of date when the project file is newer by the
// minute, or when a source is newer by the second; without an executable the project is marked at
// once. Each row lists the tree, the time shown before and the columns expected afterwards.
void TestEvaluation::statusFollowsTheRule_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<qint64>("projectAt");
    QTest::addColumn<TreeFiles>("files");
    QTest::addColumn<QString>("previousExeTime");
    QTest::addColumn<QString>("exePath");
    QTest::addColumn<QString>("exeTime");
    QTest::addColumn<bool>("marked");

    const QString exe = QStringLiteral("ExeName32=\"App.exe\"");
    const QString form = QStringLiteral("Form=frmMain.frm");
    // A time no file of the tree has. Where it comes back, the earlier text was kept; where
    // another comes back, the executable was found.
    const QString earlier = QStringLiteral("2001/01/01 00:00:00");
    const QByteArray crlf = "\r\n";

    // The project at 50 is 40 seconds newer than the executable at 10, but both lie in 10:15, so
    // the project file does not count as newer and the sources decide. The form at 0 is older.
    QTest::newRow("same minute, sources older: not marked")
        << QStringList{form, exe} << crlf << qint64(50)
        << TreeFiles{{"App/App.exe", 10}, {"App/frmMain.frm", 0}} << earlier
        << "./App.exe" << at(15, 10) << false;
    // The project is again in the same minute, so the sources are looked at: the form at 30 is
    // newer than the executable at 10.
    QTest::newRow("same minute, a newer source marks")
        << QStringList{form, exe} << crlf << qint64(50)
        << TreeFiles{{"App/App.exe", 10}, {"App/frmMain.frm", 30}} << earlier
        << "./App.exe" << at(15, 10) << true;
    // The same tree as before with bare LF line ends; the answer must not depend on them.
    QTest::newRow("same minute, LF line ends")
        << QStringList{form, exe} << QByteArray("\n") << qint64(50)
        << TreeFiles{{"App/App.exe", 10}, {"App/frmMain.frm", 30}} << earlier
        << "./App.exe" << at(15, 10) << true;
    // Only 6 seconds apart, but 65 is 10:16:05 and 59 is 10:15:59, so the minute differs. The form
    // is older and could not have caused the mark.
    QTest::newRow("project one minute later marks without scan")
        << QStringList{form, exe} << crlf << qint64(65)
        << TreeFiles{{"App/App.exe", 59}, {"App/frmMain.frm", 0}} << earlier
        << "./App.exe" << at(15, 59) << true;
    // From here on the project is mostly at -60, a minute before the base, so that the project
    // file itself never marks and the row tests its sources or its output. One second, 11 against
    // 10, is enough for a source.
    QTest::newRow("source one second newer than exe")
        << QStringList{form, exe} << crlf << qint64(-60)
        << TreeFiles{{"App/App.exe", 10}, {"App/frmMain.frm", 11}} << earlier
        << "./App.exe" << at(15, 10) << true;
    // Equal times are not newer.
    QTest::newRow("source in the same second as exe")
        << QStringList{form, exe} << crlf << qint64(-60)
        << TreeFiles{{"App/App.exe", 10}, {"App/frmMain.frm", 10}} << earlier
        << "./App.exe" << at(15, 10) << false;
    QTest::newRow("module looked up after the semicolon")
        << QStringList{QStringLiteral("Module=modUtil; modUtil.bas"), exe} << crlf << qint64(-60)
        << TreeFiles{{"App/App.exe", 10}, {"App/modUtil.bas", 20}} << earlier
        << "./App.exe" << at(15, 10) << true;
    // A file called "modUtil" exists and is newer, so the row would be marked if the module's name
    // were taken for its path. The real file, modUtil.bas, is older.
    QTest::newRow("text before the semicolon is not a file")
        << QStringList{QStringLiteral("Module=modUtil; modUtil.bas"), exe} << crlf << qint64(-60)
        << TreeFiles{{"App/App.exe", 10}, {"App/modUtil", 20}, {"App/modUtil.bas", 0}} << earlier
        << "./App.exe" << at(15, 10) << false;
    // The backslashes and the ".." have to be resolved from the project's folder, also on systems
    // with "/" between folders.
    QTest::newRow("source path with backslashes")
        << QStringList{QStringLiteral("Module=modShared; ..\\shared\\modShared.bas"), exe} << crlf << qint64(-60)
        << TreeFiles{{"App/App.exe", 10}, {"shared/modShared.bas", 20}} << earlier
        << "./App.exe" << at(15, 10) << true;
    // The form exists and is newer, so only the quotes keep it from marking the project.
    QTest::newRow("quoted value never looked up")
        << QStringList{QStringLiteral("Form=\"frmMain.frm\""), exe} << crlf << qint64(-60)
        << TreeFiles{{"App/App.exe", 10}, {"App/frmMain.frm", 20}} << earlier
        << "./App.exe" << at(15, 10) << false;
    // Here too the named file exists and is newer; the missing "=" makes the line one without a
    // value.
    QTest::newRow("line without equals not looked up")
        << QStringList{QStringLiteral("frmMain.frm"), exe} << crlf << qint64(-60)
        << TreeFiles{{"App/App.exe", 10}, {"App/frmMain.frm", 20}} << earlier
        << "./App.exe" << at(15, 10) << false;
    // App.exe lies in the folder, but the project does not name it, so it is not used: the path is
    // empty, the old time stays and the project is marked.
    QTest::newRow("no ExeName32: empty column 5, marked, time kept")
        << QStringList{form} << crlf << qint64(-60)
        << TreeFiles{{"App/App.exe", 10}, {"App/frmMain.frm", 0}} << earlier
        << "" << earlier << true;
    // The shown path keeps the folder as the project writes it, relative to the project, and is
    // not turned into a full path.
    QTest::newRow("Path32 ..\\bin: exe beside the project folder")
        << QStringList{form, QStringLiteral("Path32=\"..\\bin\""), exe} << crlf << qint64(-60)
        << TreeFiles{{"bin/App.exe", 10}, {"App/frmMain.frm", 0}} << earlier
        << "../bin/App.exe" << at(15, 10) << false;
    // Both folders hold an App.exe. The time tells which was taken: 10 from "new", where "old"
    // would give 5. The name line in between stays in force.
    QTest::newRow("last Path32 line wins")
        << QStringList{QStringLiteral("Path32=\"old\""), exe, QStringLiteral("Path32=\"new\"")} << crlf
        << qint64(-60) << TreeFiles{{"App/old/App.exe", 5}, {"App/new/App.exe", 10}} << earlier
        << "new/App.exe" << at(15, 10) << false;
    // The blank after "=" belongs to the name. The disk has "App.exe" without it, so the
    // executable is not found and the earlier time stays.
    QTest::newRow("values are not trimmed")
        << QStringList{QStringLiteral("ExeName32= App.exe")} << crlf << qint64(-60)
        << TreeFiles{{"App/App.exe", 10}} << earlier
        << "./ App.exe" << earlier << true;
    QTest::newRow("missing executable keeps earlier column 6")
        << QStringList{form, exe} << crlf << qint64(-60)
        << TreeFiles{{"App/frmMain.frm", 0}} << earlier
        << "./App.exe" << earlier << true;
    // With no earlier time to keep, the column stays empty instead of getting a made-up text.
    QTest::newRow("missing executable, never evaluated")
        << QStringList{form, exe} << crlf << qint64(-60)
        << TreeFiles{{"App/frmMain.frm", 0}} << QString()
        << "./App.exe" << QString() << true;
}

// Writes the row's tree, evaluates the project once and compares every column with the expected
// text.
void TestEvaluation::statusFollowsTheRule()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, lineEnd);
    QFETCH(qint64, projectAt);
    QFETCH(TreeFiles, files);
    QFETCH(QString, previousExeTime);
    QFETCH(QString, exePath);
    QFETCH(QString, exeTime);
    QFETCH(bool, marked);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    for (const TreeFile &file : files)
        tree.write(file.path, {QStringLiteral("x")}, ProjectTree::base() + file.offset);
    // Puts an ordinary first line before those of the row, so the lines under test are not at the
    // very start of the file.
    lines.prepend(QStringLiteral("Type=Exe"));
    const QString project = tree.write(kProject, lines, ProjectTree::base() + projectAt, lineEnd);

    const ProjectStatus status = evaluateProject(project, previousExeTime);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.folder, tree.path(QStringLiteral("App")));
    QCOMPARE(status.projectTime, timeText(projectAt));
    // The rows write "/" between folders; shown() turns it into the separator of the running
    // system.
    QCOMPARE(status.exePath, shown(exePath));
    QCOMPARE(status.exeTime, exeTime);
    QCOMPARE(status.mark, marked ? kNeedsCompileMark : QString());
    // The mark in the column and the picture must say the same thing.
    QCOMPARE(status.icon, marked ? EntryIcon::NeedsCompile : EntryIcon::Present);
}

// Works on text alone, without files: how the output folder and the name are picked out. With no
// folder given the result is ".", the project's own folder.
void TestEvaluation::readProjectOutputTakesLastQuotelessValue_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<QString>("exeName");

    QTest::newRow("nothing named") << "Type=Exe\r\n" << "." << "";
    // All quotes go, not just the outer pair: A""b.exe becomes Ab.exe.
    QTest::newRow("quotes removed") << "Path32=\"out\"\r\nExeName32=\"A\"\"b.exe\"\r\n" << "out" << "Ab.exe";
    QTest::newRow("any letter case") << "path32=out\r\nEXENAME32=a.exe\r\n" << "out" << "a.exe";
    // An empty value is treated like a missing one. The content also ends without a line end, so
    // the last line must count without it.
    QTest::newRow("empty Path32 value is the project folder") << "Path32=\"\"\r\nExeName32=a.exe" << "." << "a.exe";
    QTest::newRow("text after the first equals") << "ExeName32=a=b.exe\n" << "." << "a=b.exe";
    // A line without "=" has no part to cut off, so the whole line is the value.
    QTest::newRow("no equals: the whole line") << "ExeName32\n" << "." << "ExeName32";
    // The keys are found anywhere in a line and not just at its start, so this line matches both,
    // and both take the text after "=".
    QTest::newRow("one line sets both") << "Path32 ExeName32=x\n" << "x" << "x";
    QTest::newRow("last line wins") << "ExeName32=a.exe\nExeName32=b.exe\n" << "." << "b.exe";
    QTest::newRow("surrounding spaces stay") << "Path32= out \nExeName32=a.exe \n" << " out " << "a.exe ";
}

void TestEvaluation::readProjectOutputTakesLastQuotelessValue()
{
    QFETCH(QString, content);
    QFETCH(QString, outputFolder);
    QFETCH(QString, exeName);

    const ProjectOutput output = readProjectOutput(content);
    QCOMPARE(output.outputFolder, outputFolder);
    QCOMPARE(output.exeName, exeName);
}

// How one line is reduced to the file name it may hold. An empty result means that the line names
// no source and nothing is looked up for it.
void TestEvaluation::sourceValueNamesFileAfterSemicolon_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "Form=frmMain.frm" << "frmMain.frm";
    QTest::newRow("after semicolon, spaces trimmed") << "Module=modUtil; modUtil.bas" << "modUtil.bas";
    // The value is cut at the first semicolon and the rest is kept whole, with its own semicolon.
    QTest::newRow("only the first semicolon") << "Object={X}#1.0#0; a;b.ocx" << "a;b.ocx";
    QTest::newRow("further equals stay") << "Form=a=b.frm" << "a=b.frm";
    QTest::newRow("quoted") << "Startup=\"frmMain\"" << "";
    // One quote anywhere in the value is enough to rule it out.
    QTest::newRow("quotes inside") << "Form=a\"b.frm" << "";
    QTest::newRow("empty quotes") << "Name=\"\"" << "";
    QTest::newRow("no equals") << "frmMain.frm" << "";
    QTest::newRow("empty value") << "Form=" << "";
    QTest::newRow("spaces only") << "Form=   " << "";
    // Only blanks are trimmed; a tab remains part of the name.
    QTest::newRow("tab stays") << "Form=\tx.frm" << "\tx.frm";
}

void TestEvaluation::sourceValueNamesFileAfterSemicolon()
{
    QFETCH(QString, line);
    QFETCH(QString, value);
    QCOMPARE(sourceValue(line), value);
}

// Calls the source scan directly with a time to compare against, so no executable is needed. The
// form is at 10: newer than 0, not newer than 10. A project that cannot be found has no newer
// source.
void TestEvaluation::hasNewerSourceComparesToTheSecond()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString project = tree.write(kProject, {QStringLiteral("Form=frmMain.frm")});
    tree.write(QStringLiteral("App/frmMain.frm"), {QStringLiteral("x")}, ProjectTree::base() + 10);

    QVERIFY(hasNewerSource(project, ProjectTree::base()));
    QVERIFY(!hasNewerSource(project, ProjectTree::base() + 10));
    QVERIFY(!hasNewerSource(tree.path(QStringLiteral("App/None.vbp")), ProjectTree::base()));
}

void TestEvaluation::missingProjectFileIsMissing_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("asFolder");

    QTest::newRow("no file") << "App/Gone.vbp" << false;
    // A folder with a project's name exists on disk, yet it is not a project file and counts as
    // missing.
    QTest::newRow("folder named x.vbp") << "App/x.vbp" << true;
    QTest::newRow("empty key") << "" << false;
}

void TestEvaluation::missingProjectFileIsMissing()
{
    QFETCH(QString, relative);
    QFETCH(bool, asFolder);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    // The empty key is passed on as a null string; tree.path() would have made a path out of it
    // and tested something else.
    const QString path = relative.isEmpty() ? QString() : tree.path(relative);
    if (asFolder)
        QVERIFY(QDir().mkpath(path));

    // An earlier time is handed in on purpose: a missing project must not be marked even if it
    // once had an executable.
    const ProjectStatus status = evaluateProject(path, QStringLiteral("2001/01/01 00:00:00"));
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Missing);
    QCOMPARE(status.icon, EntryIcon::Missing);
    QVERIFY(!status.needsCompile());
}

// A missing project loses the results of earlier evaluations, but the key and the text that
// identify its row must stay, or the list could no longer show which project is gone.
void TestEvaluation::missingOutcomeClearsColumnsButKeepsText()
{
    ProjectEntry entry;
    entry.key = QStringLiteral("/gone/App.vbp");
    entry.text = QStringLiteral("App.vbp");
    // Fills all columns, so that one left uncleared is noticed.
    for (QString &column : entry.subItems)
        column = QStringLiteral("old");
    entry.icon = EntryIcon::NeedsCompile;

    ProjectStatus status;
    status.outcome = ProjectStatus::Outcome::Missing;
    status.icon = EntryIcon::Missing;
    status.applyTo(entry);

    QCOMPARE(entry.key, QStringLiteral("/gone/App.vbp"));
    QCOMPARE(entry.text, QStringLiteral("App.vbp"));
    QCOMPARE(entry.icon, EntryIcon::Missing);
    for (const QString &column : entry.subItems)
        QVERIFY(column.isEmpty());
}

// A file that exists but cannot be read is a different case from a missing one: nothing new is
// known, so the earlier columns must survive applyTo.
void TestEvaluation::unreadableProjectKeepsEarlierColumns()
{
#ifdef Q_OS_WIN
    QSKIP("file permissions are POSIX ones");
#endif
    if (runningAsRoot())
        QSKIP("root reads every file");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString project = tree.write(kProject, {QStringLiteral("ExeName32=\"App.exe\"")});
    QVERIFY(QFile::setPermissions(project, QFileDevice::Permissions()));
    // Declared after the temporary folder and therefore run before it is removed, also when a
    // comparison fails and leaves the function early.
    const auto restore = qScopeGuard([&] { QFile::setPermissions(project, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });

    const ProjectStatus status = evaluateProject(project, QStringLiteral("2001/01/01 00:00:00"));
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Unreadable);
    QCOMPARE(status.icon, EntryIcon::Present);

    // Only the picture changes: the columns of the earlier evaluation stay.
    ProjectEntry entry;
    // Stands for the result of an earlier evaluation, including a mark that must not be lost.
    entry.subItem(StatusMark) = kNeedsCompileMark;
    entry.subItem(ExecutableTime) = QStringLiteral("2001/01/01 00:00:00");
    status.applyTo(entry);
    QCOMPARE(entry.icon, EntryIcon::Present);
    QCOMPARE(entry.subItem(StatusMark), kNeedsCompileMark);
    QCOMPARE(entry.subItem(ExecutableTime), QStringLiteral("2001/01/01 00:00:00"));
}

// A file one byte over the limit is refused, and is then reported like one that cannot be read,
// not like a missing one.
void TestEvaluation::oversizeProjectIsNotRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString project = tree.write(kProject, {QStringLiteral("ExeName32=\"App.exe\"")});
    {
        // Sparse: the size is there without writing 32 MiB.
        QFile file(project);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // One byte more than allowed, so an off-by-one in the limit is noticed.
        QVERIFY(file.resize(kMaxProjectFileBytes + 1));
    }

    const ProjectStatus status = evaluateProject(project);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Unreadable);
    QCOMPARE(status.icon, EntryIcon::Present);
    QVERIFY(!readProjectFile(project).has_value());
}

// Feeds the evaluation zero bytes, broken characters and a very long line, with two sensible lines
// between. The executable must still be found, and the damaged form line must be passed over.
void TestEvaluation::binaryProjectIsEvaluatedWithoutCrash()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    tree.write(QStringLiteral("App/App.exe"), {QStringLiteral("x")}, ProjectTree::base() + 10);
    tree.write(QStringLiteral("App/frmMain.frm"), {QStringLiteral("x")}, ProjectTree::base() + 20);
    // The explicit lengths keep the zero bytes; without them the array would end at the first one,
    // which here is the very first byte.
    QByteArray bytes("\x00\x01\xff\xfe=\x00\r\n", 8);
    // frmMain.frm exists at 20 and is newer than the executable at 10. If the value were cut at
    // the zero byte, the form would be found and the project marked.
    bytes += QByteArray("Form=frmMain.frm\x00junk\r\n", 23); // a NUL makes the value no file name
    bytes += QByteArray("ExeName32=App.exe\r\n");
    // These zeros have no line end of their own, so they run into the bytes added next and make
    // one long line.
    bytes += QByteArray(4096, '\0');
    bytes += "\x80\x81\x82=\xc3\x28\r\n";
    const QString project = tree.writeBytes(kProject, bytes, ProjectTree::base() - 60);

    const ProjectStatus status = evaluateProject(project);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.exeTime, at(15, 10));
    QVERIFY(!status.needsCompile());
}

// Evaluates the same project twice from two current directories, each with decoys, and expects the
// same answer. Relative names must be resolved from the project's folder.
void TestEvaluation::resultDoesNotDependOnCurrentDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString project = tree.project(QStringLiteral("App"), ProjectTree::base() - 60);
    tree.executable(QStringLiteral("App"), ProjectTree::base() + 10);
    // Decoys that a lookup relative to the current directory would find.
    tree.write(QStringLiteral("one/bin/App.exe"), {QStringLiteral("x")}, ProjectTree::base() - 600);
    // Newer than the executable, so finding this form would mark the project. In "one" the decoy
    // is an old executable, whose time would appear in the column instead of 10:15:10. The empty
    // "two/bin" would give no executable at all.
    tree.write(QStringLiteral("two/frmMain.frm"), {QStringLiteral("x")}, ProjectTree::base() + 600);
    QDir().mkpath(tree.path(QStringLiteral("two/bin")));

    const QString saved = QDir::currentPath();
    // The current directory belongs to the process and would carry over into other tests. The
    // guard is declared after the temporary folder, so the process has left the folder before it
    // is removed.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(saved); });

    QVERIFY(QDir::setCurrent(tree.path(QStringLiteral("one"))));
    const ProjectStatus first = evaluateProject(project);
    QVERIFY(QDir::setCurrent(tree.path(QStringLiteral("two"))));
    const ProjectStatus second = evaluateProject(project);

    for (const ProjectStatus &status : {first, second}) {
        QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
        QCOMPARE(status.exePath, shown(QStringLiteral("bin/App.exe")));
        QCOMPARE(status.exeTime, at(15, 10));
        QVERIFY(!status.needsCompile());
    }
}

// Native names in the folder, form, executable and output folder, once for each combination of the
// setting and the encoding of the file.
void TestEvaluation::legacyProjectWithNativeNamesResolves_data()
{
    QTest::addColumn<QString>("setting"); // "CodePage"
    QTest::addColumn<int>("written");     // the code page the project file is in
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("output");

    const QString jaFolder = QStringLiteral("開発ツール");
    // The circled digit is one of the characters CP932 adds to plain Shift-JIS, so a decoder for
    // the bare standard would miss this file.
    const QString jaForm = QStringLiteral("画面①.frm");
    const QString jaExe = QStringLiteral("ツール.exe");
    const QString jaOutput = QStringLiteral("出力");
    // With an empty setting the CP932 bytes must still be read correctly, on a system in whatever
    // language.
    QTest::newRow("CP932, nothing set") << QString() << 932 << jaFolder << jaForm << jaExe << jaOutput;
    QTest::newRow("CP932 set") << QStringLiteral("CP932") << 932 << jaFolder << jaForm << jaExe << jaOutput;
    // A file in UTF-8 stays UTF-8 whatever the setting says.
    QTest::newRow("UTF-8, CP932 set") << QStringLiteral("CP932") << 65001 << jaFolder << jaForm << jaExe << jaOutput;
    // In Big5 the second byte of each of the characters 許, 功 and 蓋 is 0x5C, the backslash. The
    // name survives only if the bytes are decoded before separators are looked for.
    QTest::newRow("Big5, CP950 set") << QStringLiteral("CP950") << 950 << QStringLiteral("開發工具")
                                     << QStringLiteral("許功蓋.frm") << QStringLiteral("工具.exe")
                                     << QStringLiteral("輸出");
}

// Writes the project in the row's encoding and the other files under their real names, so they are
// found only if the names inside the project were decoded correctly.
void TestEvaluation::legacyProjectWithNativeNamesResolves()
{
    QFETCH(QString, setting);
    QFETCH(int, written);
    QFETCH(QString, folder);
    QFETCH(QString, form);
    QFETCH(QString, exe);
    QFETCH(QString, output);
    // Comes before the evaluation, because the setting is applied when the project file is
    // decoded.
    QVERIFY(TextCodec::configure(setting));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString content =
        QStringLiteral("Type=Exe\r\nForm=%1\r\nExeName32=\"%2\"\r\nPath32=\"%3\"\r\n").arg(form, exe, output);
    bool lossless = false;
    const QByteArray bytes = written == 65001 ? content.toUtf8() : codepage::encode(written, content, &lossless);
    // Guards the test data: the encoding must not have lost a character, and the bytes must differ
    // from UTF-8, or the row would not test the code page at all.
    QVERIFY(written == 65001 || (lossless && bytes != content.toUtf8()));
    const QString project = tree.writeBytes(folder + QStringLiteral("/tool.vbp"), bytes, ProjectTree::base() - 60);
    tree.write(folder + u'/' + output + u'/' + exe, {QStringLiteral("x")}, ProjectTree::base() + 10);
    // At 11, one second newer than the executable, so the mark proves that the form was found.
    tree.write(folder + u'/' + form, {QStringLiteral("x")}, ProjectTree::base() + 11);

    const ProjectStatus status = evaluateProject(project);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.folder, tree.path(folder));
    QCOMPARE(status.exePath, QDir::toNativeSeparators(output + u'/' + exe));
    QCOMPARE(status.exeTime, at(15, 10));
    QVERIFY(status.needsCompile()); // the newer form was found by its own name
}

// Evaluates 400 rows in one call and compares each with the result of a single evaluation of the
// same key. A mix-up of rows between threads would show, because neighbours are of different
// kinds.
void TestEvaluation::evaluatingManyAtOnceMatchesOneByOne()
{
    // Enough entries for several threads: current, stale through a source,
    // without an executable, and missing, interleaved.
    QTemporaryDir dir;
    ProjectTree tree(dir.path());
    const qint64 t = ProjectTree::base();
    ProjectListModel list;
    for (int i = 0; i < 400; ++i) {
        const QString name = QStringLiteral("P%1").arg(i);
        // The path a missing project would have. The other kinds replace it with the path of the
        // file they really write.
        QString key = tree.path(name + u'/' + name + QStringLiteral(".vbp"));
        switch (i % 4) {
        case 0:
            key = tree.project(name, t);
            tree.executable(name, t + 3600);
            break;
        case 1:
            key = tree.project(name, t);
            tree.executable(name, t + 3600);
            // One second newer than the executable, so this project is out of date through its
            // module alone.
            ProjectTree::setTime(tree.path(name + QStringLiteral("/modMain.bas")), t + 3601);
            break;
        case 2:
            key = tree.project(name, t);
            break;
        default:
            break;
        }
        const int row = list.append(key, name);
        // An earlier executable time that only survives where none is found.
        list.setSubItem(row, ExecutableTime, QStringLiteral("2001/01/01 00:00:00"));
    }

    // The last row, 399, is of the missing kind (399 % 4 = 3). The last folder reported is
    // therefore that of row 398, which has a project file though no executable.
    const QString folder = evaluateRows(list, 0, list.count() - 1).lastFolder;
    QCOMPARE(folder, tree.path(QStringLiteral("P398")));
    for (int row = 0; row < list.count(); ++row) {
        // Starts like the list's row did, with just the key and the same earlier time, so the kept
        // time is compared too.
        ProjectEntry one;
        one.key = list.entryAt(row).key;
        one.subItem(ExecutableTime) = QStringLiteral("2001/01/01 00:00:00");
        evaluateProject(one.key, one.subItem(ExecutableTime)).applyTo(one);
        QCOMPARE(list.entryAt(row).subItems, one.subItems);
        QCOMPARE(list.entryAt(row).icon, one.icon);
    }
    // Fixed expectations for three rows. The comparison above would also hold if both ways were
    // wrong in the same manner.
    QCOMPARE(list.entryAt(1).subItem(StatusMark), pinned::kMarked);
    QVERIFY(list.entryAt(0).subItem(StatusMark).isEmpty());
    QCOMPARE(list.entryAt(3).icon, EntryIcon::Missing);
}

// Trees as they come from Windows: the project file names its files in
// another letter case than the disk has them.
void TestEvaluation::letterCaseResolvesAsOnWindows_data()
{
    // In most rows the executable is at 10 and the module at 20 or 0, so the mark tells whether a
    // file was found and which one.
    QTest::addColumn<QString>("project");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TreeFiles>("files");
    QTest::addColumn<QString>("exePath");
    QTest::addColumn<bool>("marked");

    const QString exe = QStringLiteral("ExeName32=\"App.exe\"");
    const QString deep = QStringLiteral("Proyectos/App/App.vbp");
    const TreeFile deepExe {"Proyectos/App/App.exe", 10};
    const TreeFile appExe {"App/App.exe", 10};

    // Two levels up from Proyectos/App is the root. The disk has "Codigo" where the project writes
    // "codigo", so a folder in the middle of the path has to be matched, not just the last name.
    QTest::newRow("folder in another case, newer module")
        << deep << QStringList {QStringLiteral("Module=mConstantes; ..\\..\\CSOAPI\\codigo\\mConstantes.bas"), exe}
        << TreeFiles {deepExe, {"CSOAPI/Codigo/mConstantes.bas", 20}} << "./App.exe" << true;
    QTest::newRow("folder bas/ named BAS, newer module")
        << kProject << QStringList {QStringLiteral("Module=WINDOWS_API; ..\\BAS\\WINDOWS_API.bas"), exe}
        << TreeFiles {appExe, {"bas/WINDOWS_API.bas", 20}} << "./App.exe" << true;
    // A project whose module is older is not marked; together with the row before, this shows that
    // the file's time is used and not merely its existence.
    QTest::newRow("folder in another case, older module")
        << kProject << QStringList {QStringLiteral("Module=WINDOWS_API; ..\\BAS\\WINDOWS_API.bas"), exe}
        << TreeFiles {appExe, {"bas/WINDOWS_API.bas", 0}} << "./App.exe" << false;
    QTest::newRow("file name in another case") << kProject << QStringList {QStringLiteral("Form=FRMMAIN.FRM"), exe}
                                               << TreeFiles {appExe, {"App/frmMain.frm", 20}} << "./App.exe" << true;
    // The column shows the spelling of the project, "../BIN/APP.EXE", while the time is that of
    // bin/App.exe as found on the disk.
    QTest::newRow("output folder and executable in another case")
        << kProject
        << QStringList {QStringLiteral("Form=frmMain.frm"), QStringLiteral("ExeName32=\"APP.EXE\""),
                        QStringLiteral("Path32=\"..\\BIN\"")}
        << TreeFiles {{"bin/App.exe", 10}, {"App/frmMain.frm", 20}} << "../BIN/APP.EXE" << true;
    // Folding must go beyond the letters of ASCII: "É" has to match "é".
    QTest::newRow("Unicode letters fold") << kProject << QStringList {QStringLiteral("Form=ÉCRAN.frm"), exe}
                                          << TreeFiles {appExe, {"App/écran.frm", 20}} << "./App.exe" << true;
    QTest::newRow("full-width letters fold") << kProject << QStringList {QStringLiteral("Form=ＦＲＭ画面.frm"), exe}
                                             << TreeFiles {appExe, {"App/ｆｒｍ画面.frm", 20}} << "./App.exe" << true;
    QTest::newRow("file name in another case, crowded folder")
        << kProject << QStringList {QStringLiteral("Module=m; ..\\Shared\\WINDOWS_API.BAS"), exe}
        << crowded({appExe, {"Shared/windows_api.bas", 20}}, QStringLiteral("Shared")) << "./App.exe" << true;
    QTest::newRow("Unicode letters fold, crowded folder")
        << kProject << QStringList {QStringLiteral("Module=m; ..\\Shared\\ÉCRAN.bas"), exe}
        << crowded({appExe, {"Shared/écran.bas", 20}}, QStringLiteral("Shared")) << "./App.exe" << true;
    // WINDOWS_API.bas in the same folder is newer, so a lookup that settled for a wrong file would
    // mark the project.
    QTest::newRow("no file in any case, crowded folder")
        << kProject << QStringList {QStringLiteral("Module=Nada; ..\\Shared\\Nada.bas"), exe}
        << crowded({appExe, {"Shared/WINDOWS_API.bas", 20}}, QStringLiteral("Shared")) << "./App.exe" << false;
    QTest::newRow("no file in any case") << kProject
                                         << QStringList {QStringLiteral("Module=Nada; ..\\BAS\\Nada.bas"), exe}
                                         << TreeFiles {appExe, {"bas/WINDOWS_API.bas", 20}} << "./App.exe" << false;
#ifndef Q_OS_WIN // names that differ only in case cannot stand side by side there
    // util.bas is there exactly as written and is older. Its newer twin UTIL.bas would mark the
    // project if the first match without regard to case were taken.
    QTest::newRow("exact spelling wins") << kProject
                                         << QStringList {QStringLiteral("Module=u; ..\\Shared\\util.bas"), exe}
                                         << TreeFiles {appExe, {"Shared/util.bas", 0}, {"Shared/UTIL.bas", 20}}
                                         << "./App.exe" << false;
    // "Util" matches neither spelling exactly. UTIL.bas comes first, because "T" (0x54) sorts
    // before "t" (0x74), and at 20 it is newer than the executable. A fixed order keeps the answer
    // independent of how the file system lists the folder.
    QTest::newRow("of two others the first in code-point order, newer")
        << kProject << QStringList {QStringLiteral("Module=u; ..\\Shared\\Util.bas"), exe}
        << TreeFiles {appExe, {"Shared/util.bas", 0}, {"Shared/UTIL.bas", 20}} << "./App.exe" << true;
    // The same names with the times exchanged: UTIL.bas is still the one taken and is now the
    // older, so there is no mark.
    QTest::newRow("of two others the first in code-point order, older")
        << kProject << QStringList {QStringLiteral("Module=u; ..\\Shared\\Util.bas"), exe}
        << TreeFiles {appExe, {"Shared/util.bas", 20}, {"Shared/UTIL.bas", 0}} << "./App.exe" << false;
    QTest::newRow("exact spelling wins, crowded folder")
        << kProject << QStringList {QStringLiteral("Module=u; ..\\Shared\\util.bas"), exe}
        << crowded({appExe, {"Shared/util.bas", 0}, {"Shared/UTIL.bas", 20}}, QStringLiteral("Shared")) << "./App.exe"
        << false;
    QTest::newRow("of two others the first in code-point order, crowded folder, newer")
        << kProject << QStringList {QStringLiteral("Module=u; ..\\Shared\\Util.bas"), exe}
        << crowded({appExe, {"Shared/util.bas", 0}, {"Shared/UTIL.bas", 20}}, QStringLiteral("Shared")) << "./App.exe"
        << true;
    QTest::newRow("of two others the first in code-point order, crowded folder, older")
        << kProject << QStringList {QStringLiteral("Module=u; ..\\Shared\\Util.bas"), exe}
        << crowded({appExe, {"Shared/util.bas", 20}, {"Shared/UTIL.bas", 0}}, QStringLiteral("Shared")) << "./App.exe"
        << false;
    // The choice between spellings applies to folders as well: "lib" is there as written, so the
    // newer m.bas in "LIB" is not considered.
    QTest::newRow("exact folder wins over a file in its place")
        << kProject << QStringList {QStringLiteral("Module=m; ..\\lib\\m.bas"), exe}
        << TreeFiles {appExe, {"lib/m.bas", 0}, {"LIB/m.bas", 20}} << "./App.exe" << false;
#endif
}

void TestEvaluation::letterCaseResolvesAsOnWindows()
{
    QFETCH(QString, project);
    QFETCH(QStringList, lines);
    QFETCH(TreeFiles, files);
    QFETCH(QString, exePath);
    QFETCH(bool, marked);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    for (const TreeFile &file : files)
        tree.write(file.path, {QStringLiteral("x")}, ProjectTree::base() + file.offset);
    lines.prepend(QStringLiteral("Type=Exe"));
    // A minute before the base, so the project file never marks and the result depends on the
    // lookup alone.
    const QString path = tree.write(project, lines, ProjectTree::base() - 60);

    const ProjectStatus status = evaluateProject(path);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.exePath, shown(exePath));
    // In all rows the executable is the one at 10; another text would mean that it was not found.
    QCOMPARE(status.exeTime, at(15, 10));
    QCOMPARE(status.needsCompile(), marked);
}

// The key itself may differ in case from the disk, in the folder and in the file name. The project
// is found, and the names beside it are found through that folder too.
void TestEvaluation::keyInAnotherCaseIsFound()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    tree.project(QStringLiteral("App"), ProjectTree::base() - 60);
    tree.executable(QStringLiteral("App"), ProjectTree::base() + 10);

    const QString key = tree.path(QStringLiteral("APP/app.VBP"));
    const ProjectStatus status = evaluateProject(key);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.folder, tree.path(QStringLiteral("APP"))); // the key as the list holds it
    QCOMPARE(status.exeTime, at(15, 10));
    QVERIFY(!status.needsCompile());
}

// Brings the code page and the letter case together: the bytes are fixed in the test, so the
// result does not rest on the program's own encoder. The module's folder and the executable are
// spelt differently on the disk.
void TestEvaluation::cp932TreeWithMixedCaseEvaluatesAsOnWindows()
{
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    // Type=Exe, Form=画面.frm, Module=定数; ..\共通\BAS\定数.bas,
    // ExeName32="ツール.EXE", Path32="出力" in Shift-JIS, CR LF.
    const QByteArray bytes = QByteArray::fromHex("547970653d4578650d0a"
                                                 "466f726d3d89e696ca2e66726d0d0a"
                                                 "4d6f64756c653d92e89094"
                                                 "3b202e2e5c8ba492ca5c4241535c92e890942e6261730d0a"
                                                 "4578654e616d6533323d228363815b838b2e455845220d0a"
                                                 "5061746833323d228f6f97cd220d0a");
    const QString project = tree.writeBytes(QStringLiteral("開発/ツール/ツール.vbp"), bytes, ProjectTree::base() - 60);
    tree.write(QStringLiteral("開発/ツール/出力/ツール.exe"), {QStringLiteral("x")}, ProjectTree::base() + 10);
    tree.write(QStringLiteral("開発/ツール/画面.frm"), {QStringLiteral("x")}, ProjectTree::base());
    const QString shared
        = tree.write(QStringLiteral("開発/共通/bas/定数.bas"), {QStringLiteral("x")}, ProjectTree::base());

    // All sources are at the base or before, and the executable is at 10, so nothing is newer yet.
    ProjectStatus status = evaluateProject(project);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.exePath, shown(QStringLiteral("出力/ツール.EXE")));
    QCOMPARE(status.exeTime, at(15, 10));
    QVERIFY(!status.needsCompile());

    // Touching the shared module marks the project, as on Windows.
    ProjectTree::setTime(shared, ProjectTree::base() + 20);
    // This call is given no cache and must see the new time; a stamp remembered from the call
    // above would leave the project unmarked.
    status = evaluateProject(project);
    QVERIFY(status.needsCompile());
}

// A refresh of many projects that share modules and an output folder asks
// the file system once per distinct path and lists each folder at most once.
void TestEvaluation::passLooksUpEachPathOnce()
{
#ifdef Q_OS_WIN
    QSKIP("the counts are those of the case-insensitive lookup through folder listings");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    // The limits below grow with this number: for 40 projects they are 168 questions and 43 folder
    // listings. A lookup that asked again for each use of the shared module would soon exceed
    // them.
    const int projects = 40;
    tree.write(QStringLiteral("bas/WINDOWS_API.bas"), {QStringLiteral("x")}, ProjectTree::base());
    QStringList keys;
    for (int i = 0; i < projects; ++i) {
        const QString name = QStringLiteral("P%1").arg(i);
        tree.write(name + QStringLiteral("/frmMain.frm"), {QStringLiteral("x")}, ProjectTree::base());
        tree.write(QStringLiteral("bin/") + name + QStringLiteral(".exe"), {QStringLiteral("x")},
                   ProjectTree::base() + 10);
        // Both shared folders are written in another case than on the disk (BAS and BIN for bas
        // and bin), which is what makes folder listings necessary. The project lies in the same
        // minute as its executable, so the sources are really scanned.
        keys += tree.write(name + u'/' + name + QStringLiteral(".vbp"),
                           {QStringLiteral("Type=Exe"), QStringLiteral("Form=frmMain.frm"),
                            QStringLiteral("Module=WINDOWS_API; ..\\BAS\\WINDOWS_API.bas"),
                            QStringLiteral("Module=WINDOWS_API; ..\\BAS\\WINDOWS_API.bas"), // repeated
                            QStringLiteral("MajorVer=1"), QStringLiteral("ExeName32=\"%1.exe\"").arg(name),
                            QStringLiteral("Path32=\"..\\BIN\"")},
                           ProjectTree::base());
    }

    // One cache for all projects is what the test is about; with a new one per project, the shared
    // paths would be asked for again each time.
    FileSystemCache cache;
    for (const QString &key : keys)
        QVERIFY(!evaluateProject(cache, key).needsCompile());
    // Per project its file, its executable, one form and one failing value;
    // the shared module, bin and bas once for all.
    QVERIFY2(cache.statCalls() <= 4 * projects + 8, qPrintable(QString::number(cache.statCalls())));
    // The tree's folders: the root, bin, bas and one per project.
    QVERIFY2(cache.folderListings() <= projects + 3, qPrintable(QString::number(cache.folderListings())));

    // A second round over the same projects must be answered completely from memory, including the
    // names that were not found the first time.
    const int stats = cache.statCalls();
    const int listings = cache.folderListings();
    for (const QString &key : keys)
        evaluateProject(cache, key);
    QCOMPARE(cache.statCalls(), stats);
    QCOMPARE(cache.folderListings(), listings);
}

// The names beside a project are looked up through its open folder, other
// paths by their whole path: both ways must give one answer, from one entry.
void TestEvaluation::folderLookupsAgreeWithPathLookups_data()
{
    QTest::addColumn<QString>("folder"); // as asked for
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected"); // the file as the disk spells it; empty when not found

    QTest::newRow("as written") << "P" << "frmMain.frm" << QStringList {"P/frmMain.frm"} << "P/frmMain.frm";
    QTest::newRow("in another case") << "P" << "FRMMAIN.FRM" << QStringList {"P/frmMain.frm"} << "P/frmMain.frm";
    QTest::newRow("Unicode letters fold") << "P" << "ÉCRAN.frm" << QStringList {"P/écran.frm"} << "P/écran.frm";
    // The name does not exist in the folder in any case, so the failure itself must be remembered
    // alike by both ways.
    QTest::newRow("missing") << "P" << "Exe" << QStringList {"P/frmMain.frm"} << "";
    // "P/Sub/x.bas" creates Sub as a folder. Something of that name exists, but it is not a file
    // and so counts as not found.
    QTest::newRow("a folder in its place") << "P" << "Sub" << QStringList {"P/Sub/x.bas"} << "";
    // Here the folder asked for is "p" while the disk has "P", so the folder has to be matched
    // before the name in it.
    QTest::newRow("folder in another case") << "p" << "frmmain.frm" << QStringList {"P/frmMain.frm"}
                                            << "P/frmMain.frm";
#ifndef Q_OS_WIN // names that differ only in case cannot stand side by side there
    QTest::newRow("exact spelling wins") << "P" << "util.bas" << QStringList {"P/util.bas", "P/UTIL.bas"}
                                         << "P/util.bas";
    QTest::newRow("of two others the first in code-point order")
        << "P" << "Util.bas" << QStringList {"P/util.bas", "P/UTIL.bas"} << "P/UTIL.bas";
    // Only "." and ".." have a special meaning; a test for leading dots would wrongly turn this
    // name away.
    QTest::newRow("three dots are a name") << "P" << "..." << QStringList {"P/..."} << "P/...";
#endif
}

// Looks one name up in three caches: by its whole path, through the folder and then by path, and
// by reading the content. The first answer is the measure for the others.
void TestEvaluation::folderLookupsAgreeWithPathLookups()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    // Each file holds its own path as text and has its own time, one second apart, so both the
    // stamp and the content tell which of several spellings was found.
    for (int i = 0; i < files.size(); ++i)
        tree.write(files[i], {files[i]}, ProjectTree::base() + i);
    const QString folderPath = tree.path(folder);
    const QString path = folderPath + u'/' + name;

    // A cache of its own, so its answer cannot come from a lookup made through the folder.
    FileSystemCache byPath;
    const FileSystemCache::File alone = byPath.file(path);
    QCOMPARE(alone.found, !expected.isEmpty());
    // Windows finds names without regard to case and gives them back as
    // asked for; elsewhere the file system's spelling is found.
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity spelling = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity spelling = Qt::CaseSensitive;
#endif
    // Both sides are made canonical first, because the temporary folder may itself be reached
    // through a link.
    if (alone.found)
        QCOMPARE(QFileInfo(alone.path).canonicalFilePath().compare(QFileInfo(tree.path(expected)).canonicalFilePath(),
                                                                   spelling),
                 0);

    // Through the folder first, then by path: the second way asks nothing.
    FileSystemCache cache;
    FileSystemCache::InFolder here(cache, folderPath);
    const FileSystemCache::File viaFolder = here.file(name);
    // The shorter lookup by stamp is used only for names the folder accepts for it; takes() has to
    // be asked first.
    if (here.takes(name)) {
        const FileSystemCache::Stamp stamp = here.stamp(name);
        QCOMPARE(stamp.found, alone.found);
        QCOMPARE(stamp.time, alone.time);
    }
    // Taken after the lookups through the folder. If the number is unchanged after the lookup by
    // path, both ways share one entry.
    const int calls = cache.statCalls();
    const FileSystemCache::File viaPath = cache.file(path);
    QCOMPARE(cache.statCalls(), calls);
    for (const FileSystemCache::File &f : {viaFolder, viaPath}) {
        QCOMPARE(f.found, alone.found);
        QCOMPARE(f.time, alone.time);
        QCOMPARE(f.path, alone.path);
    }

    // Reading it, as a project file is read, finds the same file.
    FileSystemCache reading;
    // Again with an empty cache, so that read() has to find the file itself.
    FileSystemCache::InFolder there(reading, folderPath);
    FileSystemCache::File read;
    const std::optional<QByteArray> bytes = there.read(name, 1024, read);
    QCOMPARE(read.found, alone.found);
    QCOMPARE(read.path, alone.path);
    // Content is returned exactly when the file was found; the files here are far shorter than the
    // 1024 bytes allowed.
    QCOMPARE(bytes.has_value(), alone.found);
    // Compares the content with the expected path. The line end written by the tree is trimmed off
    // first.
    if (bytes)
        QCOMPARE(QString::fromUtf8(*bytes).trimmed(), files[files.indexOf(expected)]);
}

// One module used by 200 projects: after it is touched, every user must be marked, whichever
// thread evaluated it and whoever looked the module up first.
void TestEvaluation::touchedSharedModuleMarksEveryUser()
{
    // Enough projects for several threads sharing one pass.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const qint64 t = ProjectTree::base();
    const QString shared = tree.write(QStringLiteral("CSOAPI/Codigo/mConstantes.bas"), {QStringLiteral("x")}, t);
    ProjectListModel list;
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("P%1").arg(i);
        // The project writes "codigo" where the disk has "Codigo", so the shared file is also
        // looked up without regard to case.
        const QString key
            = tree.project(name, t, {QStringLiteral("Module=mConstantes; ..\\CSOAPI\\codigo\\mConstantes.bas")});
        tree.executable(name, t + 10);
        list.append(key, name);
    }
    // The first pass is the counter-check: with the module at 0 and the executables at 10, no row
    // is marked.
    evaluateRows(list, 0, list.count() - 1);
    for (int row = 0; row < list.count(); ++row)
        QVERIFY(list.entryAt(row).subItem(StatusMark).isEmpty());

    // 11 against 10, the smallest step that counts. The second pass must ask the disk again, or
    // the rows would stay unmarked.
    ProjectTree::setTime(shared, t + 11);
    evaluateRows(list, 0, list.count() - 1);
    for (int row = 0; row < list.count(); ++row)
        QCOMPARE(list.entryAt(row).subItem(StatusMark), kNeedsCompileMark);
}

// A control and a library of the shop's own, and an application that uses
// both: the library through its path, the control through the list.
void TestEvaluation::referencesAreInputsWhenAsked_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<qint64>("dllAt"); // the executables are built at 10
    QTest::addColumn<qint64>("ocxAt");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("reasonPath"); // below the root

    // Without the option a newer library changes nothing, so the row is the same as the third but
    // for the time of the DLL.
    QTest::newRow("off: newer DLL ignored") << false << qint64(20) << qint64(5) << false << "";
    QTest::newRow("off: newer control ignored") << false << qint64(5) << qint64(20) << false << "";
    // The control has the very time of the executable, 10, and that is not newer, just as for
    // sources.
    QTest::newRow("on: both older") << true << qint64(5) << qint64(10) << false << "";
    // The reason names the file as the disk spells it, bin/Comun.dll, while the project writes
    // "..\BIN\comun.dll".
    QTest::newRow("on: newer DLL") << true << qint64(20) << qint64(5) << true << "bin/Comun.dll";
    // The project gives only the file name of the control, without a folder. It is found because
    // the list holds the project that builds it, with "..\bin" as its output folder.
    QTest::newRow("on: newer control of the list") << true << qint64(5) << qint64(20) << true << "bin/Rejilla.ocx";
}

// Builds a small shop of an application, a library and a control, and evaluates the list in both
// ways. With a mark, the reason must name the file that caused it and its time.
void TestEvaluation::referencesAreInputsWhenAsked()
{
    QFETCH(bool, check);
    QFETCH(qint64, dllAt);
    QFETCH(qint64, ocxAt);
    QFETCH(bool, marked);
    QFETCH(QString, reasonPath);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const qint64 t = ProjectTree::base();
    // The first reference points to a type library that is not in the tree, so a file that cannot
    // be found must not mark the project. The second one is the library under test, named with its
    // path.
    const QString app = tree.write(
        QStringLiteral("App/App.vbp"),
        {QStringLiteral("Type=Exe"),
         QStringLiteral("Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\\..\\Windows\\System32\\stdole2.tlb#OLE Automation"),
         QStringLiteral("Reference=*\\G{11111111-0000-0000-0000-000000000001}#1.0#0#..\\BIN\\comun.dll#Comun"),
         QStringLiteral("Object={22222222-0000-0000-0000-000000000002}#1.0#0; Rejilla.ocx"),
         QStringLiteral("Form=frmMain.frm"), QStringLiteral("ExeName32=\"App.exe\""), QStringLiteral("Path32=\"..\\bin\"")},
        t - 60);
    tree.write(QStringLiteral("App/frmMain.frm"), {QStringLiteral("x")}, t - 60);
    // The project behind the control. Its ExeName32 and Path32 lines are what connects
    // "Rejilla.ocx" with the file in bin.
    const QString control = tree.write(QStringLiteral("Controles/Rejilla.vbp"),
                                       {QStringLiteral("Type=Control"), QStringLiteral("ExeName32=\"Rejilla.ocx\""),
                                        QStringLiteral("Path32=\"..\\bin\"")},
                                       t - 60);
    tree.write(QStringLiteral("bin/App.exe"), {QStringLiteral("x")}, t + 10);
    tree.write(QStringLiteral("bin/Comun.dll"), {QStringLiteral("x")}, t + dllAt);
    tree.write(QStringLiteral("bin/Rejilla.ocx"), {QStringLiteral("x")}, t + ocxAt);

    EvaluationOptions options;
    options.checkReferences = check;
    // All at once and one by one give the same.
    for (bool oneByOne : {false, true}) {
        // A new list for each round, so the second round does not start with the columns the first
        // one filled in.
        ProjectListModel list;
        list.append(app, QStringLiteral("App.vbp"));
        list.append(control, QStringLiteral("Rejilla.vbp"));
        if (oneByOne) {
            // Each call gets a pass of its own, and the control in row 1 is evaluated before the
            // application in row 0. The other branch handles both rows in one call and one pass.
            evaluateEntry(list, 1, EvaluationPass {QString(), options});
            evaluateEntry(list, 0, EvaluationPass {QString(), options});
        } else {
            evaluateRows(list, 0, 1, EvaluationPass {QString(), options});
        }
        const ProjectEntry &entry = list.entryAt(0);
        QCOMPARE(entry.subItem(StatusMark), marked ? kNeedsCompileMark : QString());
        QCOMPARE(entry.icon, marked ? EntryIcon::NeedsCompile : EntryIcon::Present);
        if (marked) {
            // A newer library or control is reported as the same kind of reason as a newer source
            // file.
            QCOMPARE(entry.reason.kind, StatusReason::Kind::SourceNewer);
#ifdef Q_OS_WIN
            // Windows finds the file as the project writes it, in any case.
            QCOMPARE(QDir::cleanPath(entry.reason.path).toCaseFolded(), tree.path(reasonPath).toCaseFolded());
#else
            QCOMPARE(entry.reason.path, tree.path(reasonPath));
#endif
            // In both marked rows the newer file is at 20. A new row with another offset would
            // need its own expected time here.
            QCOMPARE(entry.reason.time, t + 20);
        }
        // The control project is current throughout: its output at 5 or later is newer than its
        // project file at -60.
        QVERIFY(list.entryAt(1).subItem(StatusMark).isEmpty());
    }
}

// Runs without a window system; an application object is enough for the evaluation and the list
// model. The moc file below belongs to the test class defined in this source file.
QTEST_GUILESS_MAIN(TestEvaluation)
#include "tst_evaluation.moc"

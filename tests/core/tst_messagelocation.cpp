// Where a compiler message points: its file and line, the file found as the
// evaluation finds a project's files, and the editor's command for it.
#include "ProjectTree.h"

#include "compile/CompilerMessageLocation.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vbfleet;

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive; // the system finds any letter case
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

class TestMessageLocation : public QObject {
    Q_OBJECT

private slots:
    void parsesTheFileAndLine_data();
    void parsesTheFileAndLine();
    void resolvesAsTheEvaluationDoes_data();
    void resolvesAsTheEvaluationDoes();
    void buildsTheEditorsArguments_data();
    void buildsTheEditorsArguments();
};

void TestMessageLocation::parsesTheFileAndLine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("names");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::newRow("the stand-in compiler's")
        << "Compile error in File 'frmMain.frm', Line 12 : Variable not defined" << true << "frmMain.frm" << 12;
    QTest::newRow("other letter case") << "Compile Error in FILE 'modMain.bas', line 7 : Sub or Function not defined"
                                       << true << "modMain.bas" << 7;
    QTest::newRow("a folder with backslashes and ..")
        << "Compile error in File '..\\shared\\Common.bas', Line 300 : Type mismatch" << true
        << "..\\shared\\Common.bas" << 300;
    QTest::newRow("an absolute Windows path")
        << R"(Compile error in File 'C:\Projects\App\frmMain.frm', Line 1 : Syntax error)" << true
        << R"(C:\Projects\App\frmMain.frm)" << 1;
    QTest::newRow("spaces in the name") << "Compile error in File 'My Forms\\frm Main.frm', Line 5 : x" << true
                                        << "My Forms\\frm Main.frm" << 5;
    QTest::newRow("a quote in the name") << "Compile error in File 'Bob's frm.frm', Line 9 : Expected: end" << true
                                         << "Bob's frm.frm" << 9;
    QTest::newRow("Japanese name from a CP932 log")
        << QStringLiteral("Compile error in File '画面\\ﾒｲﾝ画面.frm', Line 42 : 変数が定義されていません") << true
        << QStringLiteral("画面\\ﾒｲﾝ画面.frm") << 42;
    QTest::newRow("the message names a file, not a line")
        << "Compile error in File 'frmMain.frm' : Can't load" << true << "frmMain.frm" << 0;
    QTest::newRow("no message after the place") << "Error in File 'frmMain.frm', Line 3" << true << "frmMain.frm" << 3;
    QTest::newRow("the build's end names the executable, no file")
        << "Build of 'C:\\out\\App.exe' failed." << false << "" << 0;
    QTest::newRow("a project that cannot be opened") << "Cannot open project 'a.vbp'." << false << "" << 0;
    QTest::newRow("the header's path") << "/home/u/src/a.vbp" << false << "" << 0;
    QTest::newRow("an empty name") << "Compile error in File '', Line 3 : x" << false << "" << 0;
    QTest::newRow("a word ending in file") << "Profile 'x.frm', Line 3 : y" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
}

void TestMessageLocation::parsesTheFileAndLine()
{
    QFETCH(QString, message);
    QFETCH(bool, names);
    QFETCH(QString, file);
    QFETCH(int, line);
    const std::optional<MessageLocation> location = parseCompilerMessage(message);
    QCOMPARE(location.has_value(), names);
    if (!location)
        return;
    QCOMPARE(location->file, file);
    QCOMPARE(location->line, line);
}

void TestMessageLocation::resolvesAsTheEvaluationDoes_data()
{
    QTest::addColumn<QString>("onDisk"); // relative to the tree, "" for none
    QTest::addColumn<QString>("named"); // as the message names it
    QTest::addColumn<bool>("absolute"); // named as a full path below the tree
    QTest::addColumn<bool>("found");
    QTest::newRow("as written") << "App/frmMain.frm"
                                << "frmMain.frm" << false << true;
    QTest::newRow("other letter case") << "App/frmMain.frm"
                                       << "FRMMAIN.FRM" << false << true;
    QTest::newRow("a folder, backslashes, letter case") << "App/Forms/Sub Forms/frmA.frm"
                                                        << "forms\\SUB FORMS\\FrmA.Frm" << false << true;
    QTest::newRow("..\\ beside the project") << "Shared/Common.bas"
                                             << "..\\shared\\common.BAS" << false << true;
    QTest::newRow("a Japanese name") << QStringLiteral("App/画面/ﾒｲﾝ画面.frm") << QStringLiteral("画面\\ﾒｲﾝ画面.FRM")
                                     << false << true;
    QTest::newRow("a full path") << "Shared/Common.bas"
                                 << "Shared\\COMMON.bas" << true << true;
    QTest::newRow("missing on disk") << ""
                                     << "frmGone.frm" << false << false;
    QTest::newRow("a folder, not a file") << "App/Forms/x.frm"
                                          << "Forms" << false << false;
}

void TestMessageLocation::resolvesAsTheEvaluationDoes()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, named);
    QFETCH(bool, absolute);
    QFETCH(bool, found);
    QTemporaryDir dir;
    ProjectTree tree(dir.path());
    const QString project = tree.project(QStringLiteral("App"));
    const QString folder = QFileInfo(project).absolutePath();
    const QString file = onDisk.isEmpty() ? QString() : tree.write(onDisk, {QStringLiteral("Attribute VB_Name")});
    const QString name = absolute ? QDir::toNativeSeparators(dir.path()) + u'\\' + named : named;

    const std::optional<QString> resolved = resolveMessageFile(QDir::toNativeSeparators(folder), name);
    QCOMPARE(resolved.has_value(), found);
    if (!resolved)
        return;
    // Without "..", and where letter case counts the disk's own spelling,
    // which an editor there needs to open the file.
    const QString expected = QDir::toNativeSeparators(QDir::cleanPath(file));
    QVERIFY2(resolved->compare(expected, kPathCase) == 0, qPrintable(*resolved + QStringLiteral(" != ") + expected));
}

void TestMessageLocation::buildsTheEditorsArguments_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("program"); // empty: the desktop's program
    QTest::addColumn<QStringList>("arguments");
    const QString frm = QStringLiteral("/src/App/frmMain.frm");
    QTest::newRow("file and line") << "gedit +%l %f" << frm << 12 << "gedit" << QStringList {"+12", frm};
    QTest::newRow("one argument holds both")
        << "code --goto %f:%l" << frm << 3 << "code" << QStringList {"--goto", frm + ":3"};
    QTest::newRow("a quoted program with spaces")
        << R"("C:\Program Files\Notepad++\notepad++.exe" -n%l "%f")"
        << "C:\\My Projects\\frmMain.frm" << 7 << R"(C:\Program Files\Notepad++\notepad++.exe)"
        << QStringList {"-n7", "C:\\My Projects\\frmMain.frm"};
    QTest::newRow("a file with spaces stays one argument")
        << "kate -l %l %f"
        << "/src/My App/frm Main.frm" << 2 << "kate" << QStringList {"-l", "2", "/src/My App/frm Main.frm"};
    QTest::newRow("a file with quotes, %l and ; in its name is not read again")
        << "vim +%l %f"
        << R"(/src/it's "100%l"; rm x.frm)" << 5 << "vim" << QStringList {"+5", R"(/src/it's "100%l"; rm x.frm)"};
    QTest::newRow("a Japanese name") << "gedit +%l %f" << QStringLiteral("/src/画面/ﾒｲﾝ画面.frm") << 42 << "gedit"
                                     << QStringList {"+42", QStringLiteral("/src/画面/ﾒｲﾝ画面.frm")};
    QTest::newRow("no line in the message opens at the first")
        << "gedit +%l %f" << frm << 0 << "gedit" << QStringList {"+1", frm};
    QTest::newRow("no %f: the file comes last") << "mousepad" << frm << 4 << "mousepad" << QStringList {frm};
    QTest::newRow("%% is a percent sign") << "ed --x=%%l %f" << frm << 4 << "ed" << QStringList {"--x=%l", frm};
    QTest::newRow("no shell: its characters are text")
        << "sh -c \"edit $0\" %f | true" << frm << 1 << "sh" << QStringList {"-c", "edit $0", frm, "|", "true"};
    QTest::newRow("empty: the desktop's program") << "" << frm << 12 << "" << QStringList {};
    QTest::newRow("spaces only") << "   " << frm << 12 << "" << QStringList {};
}

void TestMessageLocation::buildsTheEditorsArguments()
{
    QFETCH(QString, setting);
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    const EditorCommand command = editorCommand(setting, file, line);
    QCOMPARE(command.program, program);
    QCOMPARE(command.arguments, arguments);
    QCOMPARE(command.usesDesktop(), program.isEmpty());
    QCOMPARE(command.file, file);
    QCOMPARE(command.line, line > 0 ? line : 1);
}

QTEST_GUILESS_MAIN(TestMessageLocation)
#include "tst_messagelocation.moc"

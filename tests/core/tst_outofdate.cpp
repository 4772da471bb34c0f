// The out-of-date rule on generated trees: which project gets the mark, the
// project values it reads, shared modules and references as inputs.
#include "EvaluationTree.h"

// Each test builds its own tree in a temporary folder, with file times given as seconds from
// ProjectTree::base(), and evaluates it there. A slot ending in _data fills the table whose rows
// Qt Test feeds one at a time to the slot of the same name.
class TestOutOfDate : public QObject {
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
    void touchedSharedModuleMarksEveryUser();
    void referencesAreInputsWhenAsked_data();
    void referencesAreInputsWhenAsked();
};

void TestOutOfDate::cleanup()
{
    // Qt Test calls cleanup after each row, so the code page, which is shared by the whole
    // process, starts every row from the same setting.
    TextCodec::configure(QString());
}

// Two comparisons decide the mark: the project file against the executable by the minute, and each
// source against it by the second. The rows keep one of them quiet while testing the other. The
// base time is at second 0 of minute 15, so offset 10 shows as at(15, 10).
void TestOutOfDate::statusFollowsTheRule_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("lineEnd");
    // Seconds from the base. Rows about sources use -60, a full minute before the executables, so
    // that the project file itself cannot cause the mark.
    QTest::addColumn<qint64>("projectAt");
    QTest::addColumn<TreeFiles>("files");
    // The executable's time as the caller knew it before. It has to come back unchanged when no
    // executable is found.
    QTest::addColumn<QString>("previousExeTime");
    QTest::addColumn<QString>("exePath");
    QTest::addColumn<QString>("exeTime");
    QTest::addColumn<bool>("marked");

    const QString exe = QStringLiteral("ExeName32=\"App.exe\"");
    const QString form = QStringLiteral("Form=frmMain.frm");
    // Far from every time in the trees, so a row that expects it shows the value was kept and not
    // read from a file.
    const QString earlier = QStringLiteral("2001/01/01 00:00:00");
    const QByteArray crlf = "\r\n";

    // The project file is 40 seconds newer than the executable (50 against 10), but both fall in
    // minute 15, so it does not mark. The form at 0 is older.
    QTest::newRow("same minute, sources older: not marked")
        << QStringList {form, exe} << crlf << qint64(50) << TreeFiles {{"App/App.exe", 10}, {"App/frmMain.frm", 0}}
        << earlier << "./App.exe" << at(15, 10) << false;
    // Same times as the row before except for the form: 30 is after 10, so the source alone makes
    // the mark.
    QTest::newRow("same minute, a newer source marks")
        << QStringList {form, exe} << crlf << qint64(50) << TreeFiles {{"App/App.exe", 10}, {"App/frmMain.frm", 30}}
        << earlier << "./App.exe" << at(15, 10) << true;
    QTest::newRow("same minute, LF line ends")
        << QStringList {form, exe} << QByteArray("\n") << qint64(50)
        << TreeFiles {{"App/App.exe", 10}, {"App/frmMain.frm", 30}} << earlier << "./App.exe" << at(15, 10) << true;
    // Only six seconds apart, 59 and 65, but in minutes 15 and 16. The form at 0 is older than the
    // executable, so the mark can come from the project file alone.
    QTest::newRow("project one minute later marks without scan")
        << QStringList {form, exe} << crlf << qint64(65) << TreeFiles {{"App/App.exe", 59}, {"App/frmMain.frm", 0}}
        << earlier << "./App.exe" << at(15, 59) << true;
    // The smallest difference that counts for a source: 11 against 10.
    QTest::newRow("source one second newer than exe")
        << QStringList {form, exe} << crlf << qint64(-60) << TreeFiles {{"App/App.exe", 10}, {"App/frmMain.frm", 11}}
        << earlier << "./App.exe" << at(15, 10) << true;
    // Equal seconds are not newer; the comparison is strict.
    QTest::newRow("source in the same second as exe")
        << QStringList {form, exe} << crlf << qint64(-60) << TreeFiles {{"App/App.exe", 10}, {"App/frmMain.frm", 10}}
        << earlier << "./App.exe" << at(15, 10) << false;
    QTest::newRow("module looked up after the semicolon")
        << QStringList {QStringLiteral("Module=modUtil; modUtil.bas"), exe} << crlf << qint64(-60)
        << TreeFiles {{"App/App.exe", 10}, {"App/modUtil.bas", 20}} << earlier << "./App.exe" << at(15, 10) << true;
    // The decoy App/modUtil is newer at 20 while the real module is old at 0. Looking up the text
    // before the semicolon would set the mark.
    QTest::newRow("text before the semicolon is not a file")
        << QStringList {QStringLiteral("Module=modUtil; modUtil.bas"), exe} << crlf << qint64(-60)
        << TreeFiles {{"App/App.exe", 10}, {"App/modUtil", 20}, {"App/modUtil.bas", 0}} << earlier << "./App.exe"
        << at(15, 10) << false;
    // Backslashes separate folders on every platform, and the path starts from the project's
    // folder: App and ..\shared give shared/modShared.bas.
    QTest::newRow("source path with backslashes")
        << QStringList {QStringLiteral("Module=modShared; ..\\shared\\modShared.bas"), exe} << crlf << qint64(-60)
        << TreeFiles {{"App/App.exe", 10}, {"shared/modShared.bas", 20}} << earlier << "./App.exe" << at(15, 10)
        << true;
    // The form is there and newer, at 20 against 10, so no mark means that the quoted value was
    // not taken for a file.
    QTest::newRow("quoted value never looked up")
        << QStringList {QStringLiteral("Form=\"frmMain.frm\""), exe} << crlf << qint64(-60)
        << TreeFiles {{"App/App.exe", 10}, {"App/frmMain.frm", 20}} << earlier << "./App.exe" << at(15, 10) << false;
    QTest::newRow("line without equals not looked up")
        << QStringList {QStringLiteral("frmMain.frm"), exe} << crlf << qint64(-60)
        << TreeFiles {{"App/App.exe", 10}, {"App/frmMain.frm", 20}} << earlier << "./App.exe" << at(15, 10) << false;
    // Without a name there is no executable to compare with, so the project is marked even though
    // App/App.exe exists and is newer than the form.
    QTest::newRow("no ExeName32: empty column 5, marked, time kept")
        << QStringList {form} << crlf << qint64(-60) << TreeFiles {{"App/App.exe", 10}, {"App/frmMain.frm", 0}}
        << earlier << "" << earlier << true;
    QTest::newRow("Path32 ..\\bin: exe beside the project folder")
        << QStringList {form, QStringLiteral("Path32=\"..\\bin\""), exe} << crlf << qint64(-60)
        << TreeFiles {{"bin/App.exe", 10}, {"App/frmMain.frm", 0}} << earlier << "../bin/App.exe" << at(15, 10)
        << false;
    // Both folders hold an executable, and only their times differ. Time 10 shows that new was
    // read and not old. Path32 also takes effect when it comes after ExeName32.
    QTest::newRow("last Path32 line wins")
        << QStringList {QStringLiteral("Path32=\"old\""), exe, QStringLiteral("Path32=\"new\"")} << crlf << qint64(-60)
        << TreeFiles {{"App/old/App.exe", 5}, {"App/new/App.exe", 10}} << earlier << "new/App.exe" << at(15, 10)
        << false;
    // The space after the equals sign becomes part of the file name. No such file exists, so the
    // project counts as lacking its executable although App.exe is there.
    QTest::newRow("values are not trimmed")
        << QStringList {QStringLiteral("ExeName32= App.exe")} << crlf << qint64(-60) << TreeFiles {{"App/App.exe", 10}}
        << earlier << "./ App.exe" << earlier << true;
    QTest::newRow("missing executable keeps earlier column 6")
        << QStringList {form, exe} << crlf << qint64(-60) << TreeFiles {{"App/frmMain.frm", 0}} << earlier
        << "./App.exe" << earlier << true;
    // A null earlier time stays empty: no time is made up for an executable that was never seen.
    QTest::newRow("missing executable, never evaluated")
        << QStringList {form, exe} << crlf << qint64(-60) << TreeFiles {{"App/frmMain.frm", 0}} << QString()
        << "./App.exe" << QString() << true;
}

void TestOutOfDate::statusFollowsTheRule()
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
    // Only the times matter to the rule, so each file gets the same dummy content.
    for (const TreeFile &file : files)
        tree.write(file.path, {QStringLiteral("x")}, ProjectTree::base() + file.offset);
    // Each row gets this line too. Its value reads as a source named Exe, which no tree contains,
    // so it also checks that a source not found does not mark.
    lines.prepend(QStringLiteral("Type=Exe"));
    const QString project = tree.write(kProject, lines, ProjectTree::base() + projectAt, lineEnd);

    const ProjectStatus status = evaluateProject(project, previousExeTime);
    // The outcome says that the project could be read, not that it is up to date; marked rows and
    // rows without an executable expect Evaluated as well.
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.folder, tree.path(QStringLiteral("App")));
    QCOMPARE(status.projectTime, timeText(projectAt));
    QCOMPARE(status.exePath, shown(exePath));
    QCOMPARE(status.exeTime, exeTime);
    // The mark text and the icon are separate fields that must agree, so both are checked from the
    // one flag.
    QCOMPARE(status.mark, marked ? kNeedsCompileMark : QString());
    QCOMPARE(status.icon, marked ? EntryIcon::NeedsCompile : EntryIcon::Present);
}

void TestOutOfDate::readProjectOutputTakesLastQuotelessValue_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<QString>("exeName");

    // The defaults: a dot for the project's own folder, and an empty name, which
    // statusFollowsTheRule treats as having no executable.
    QTest::newRow("nothing named") << "Type=Exe\r\n"
                                   << "."
                                   << "";
    // Quotes are dropped wherever they stand, not just at the ends: \"A\"\"b.exe\" becomes Ab.exe.
    QTest::newRow("quotes removed") << "Path32=\"out\"\r\nExeName32=\"A\"\"b.exe\"\r\n"
                                    << "out"
                                    << "Ab.exe";
    QTest::newRow("any letter case") << "path32=out\r\nEXENAME32=a.exe\r\n"
                                     << "out"
                                     << "a.exe";
    // An empty folder turns into the dot, so joining it with the name still gives a path relative
    // to the project. The last line has no line end and must be read all the same.
    QTest::newRow("empty Path32 value is the project folder") << "Path32=\"\"\r\nExeName32=a.exe"
                                                              << "."
                                                              << "a.exe";
    QTest::newRow("text after the first equals") << "ExeName32=a=b.exe\n"
                                                 << "."
                                                 << "a=b.exe";
    // A line without an equals sign is not skipped: it serves as its own value.
    QTest::newRow("no equals: the whole line") << "ExeName32\n"
                                               << "."
                                               << "ExeName32";
    // The keys are looked for anywhere in the line, not only at its start, so a line containing
    // both sets both values.
    QTest::newRow("one line sets both") << "Path32 ExeName32=x\n"
                                        << "x"
                                        << "x";
    QTest::newRow("last line wins") << "ExeName32=a.exe\nExeName32=b.exe\n"
                                    << "."
                                    << "b.exe";
    QTest::newRow("surrounding spaces stay") << "Path32= out \nExeName32=a.exe \n"
                                             << " out "
                                             << "a.exe ";
}

void TestOutOfDate::readProjectOutputTakesLastQuotelessValue()
{
    QFETCH(QString, content);
    QFETCH(QString, outputFolder);
    QFETCH(QString, exeName);

    const ProjectOutput output = readProjectOutput(content);
    QCOMPARE(output.outputFolder, outputFolder);
    QCOMPARE(output.exeName, exeName);
}

// The value is what follows the first equals sign, cut after the first semicolon if there is one,
// with spaces trimmed. An empty result means that the line names no file to look up.
void TestOutOfDate::sourceValueNamesFileAfterSemicolon_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "Form=frmMain.frm"
                           << "frmMain.frm";
    QTest::newRow("after semicolon, spaces trimmed") << "Module=modUtil; modUtil.bas"
                                                     << "modUtil.bas";
    // The cut is made once. What follows the first semicolon is kept whole, so a file name may
    // itself contain one.
    QTest::newRow("only the first semicolon") << "Object={X}#1.0#0; a;b.ocx"
                                              << "a;b.ocx";
    QTest::newRow("further equals stay") << "Form=a=b.frm"
                                         << "a=b.frm";
    QTest::newRow("quoted") << "Startup=\"frmMain\""
                            << "";
    // One quote anywhere is enough to rule the value out; it need not be enclosed in a pair.
    QTest::newRow("quotes inside") << "Form=a\"b.frm"
                                   << "";
    QTest::newRow("empty quotes") << "Name=\"\""
                                  << "";
    QTest::newRow("no equals") << "frmMain.frm"
                               << "";
    QTest::newRow("empty value") << "Form="
                                 << "";
    QTest::newRow("spaces only") << "Form=   "
                                 << "";
    // Only spaces are trimmed. A tab remains part of the name.
    QTest::newRow("tab stays") << "Form=\tx.frm"
                               << "\tx.frm";
}

void TestOutOfDate::sourceValueNamesFileAfterSemicolon()
{
    QFETCH(QString, line);
    QFETCH(QString, value);
    QCOMPARE(sourceValue(line), value);
}

void TestOutOfDate::hasNewerSourceComparesToTheSecond()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString project = tree.write(kProject, {QStringLiteral("Form=frmMain.frm")});
    tree.write(QStringLiteral("App/frmMain.frm"), {QStringLiteral("x")}, ProjectTree::base() + 10);

    // The form is at 10. It is newer than the base, but not newer than 10 itself.
    QVERIFY(hasNewerSource(project, ProjectTree::base()));
    QVERIFY(!hasNewerSource(project, ProjectTree::base() + 10));
    // A project file that does not exist has no sources to compare, so the answer is false and not
    // an error.
    QVERIFY(!hasNewerSource(tree.path(QStringLiteral("App/None.vbp")), ProjectTree::base()));
}

void TestOutOfDate::touchedSharedModuleMarksEveryUser()
{
    // Enough projects for several threads sharing one pass.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const qint64 t = ProjectTree::base();
    // The folder on disk is Codigo while the projects write codigo. The module must be found
    // whatever the letter case, on file systems that tell the two apart too.
    const QString shared = tree.write(QStringLiteral("CSOAPI/Codigo/mConstantes.bas"), {QStringLiteral("x")}, t);
    ProjectListModel list;
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("P%1").arg(i);
        const QString key
            = tree.project(name, t, {QStringLiteral("Module=mConstantes; ..\\CSOAPI\\codigo\\mConstantes.bas")});
        tree.executable(name, t + 10);
        list.append(key, name);
    }
    // The last row is included in the range, hence count() - 1.
    evaluateRows(list, 0, list.count() - 1);
    for (int row = 0; row < list.count(); ++row)
        QVERIFY(list.entryAt(row).subItem(StatusMark).isEmpty());

    // One second past the executables at t + 10. The second call must read the time again; a time
    // remembered from the first would leave all 200 rows unmarked.
    ProjectTree::setTime(shared, t + 11);
    evaluateRows(list, 0, list.count() - 1);
    for (int row = 0; row < list.count(); ++row)
        QCOMPARE(list.entryAt(row).subItem(StatusMark), kNeedsCompileMark);
}

// A control and a library of the shop's own, and an application that uses
// both: the library through its path, the control through the list.

void TestOutOfDate::referencesAreInputsWhenAsked_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<qint64>("dllAt"); // the executables are built at 10
    QTest::addColumn<qint64>("ocxAt");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("reasonPath"); // below the root

    // With the option off, the DLL at 20 is ignored although it is newer than the executable at
    // 10.
    QTest::newRow("off: newer DLL ignored") << false << qint64(20) << qint64(5) << false << "";
    QTest::newRow("off: newer control ignored") << false << qint64(5) << qint64(20) << false << "";
    // The control at 10 has the same second as the executable, so references follow the same
    // strict comparison as sources.
    QTest::newRow("on: both older") << true << qint64(5) << qint64(10) << false << "";
    QTest::newRow("on: newer DLL") << true << qint64(20) << qint64(5) << true << "bin/Comun.dll";
    QTest::newRow("on: newer control of the list") << true << qint64(5) << qint64(20) << true << "bin/Rejilla.ocx";
}

void TestOutOfDate::referencesAreInputsWhenAsked()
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
    // The first reference points outside the generated tree, and the row with both files older
    // expects no mark, so a reference not found there is no reason for one. The second spells
    // BIN\comun.dll in another letter case than the disk. The Object line has a bare file name,
    // which must be matched to a project of the list.
    const QString app = tree.write(
        QStringLiteral("App/App.vbp"),
        {QStringLiteral("Type=Exe"),
         QStringLiteral("Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\\..\\Windows\\System32\\stdole2."
                        "tlb#OLE Automation"),
         QStringLiteral("Reference=*\\G{11111111-0000-0000-0000-000000000001}#1.0#0#..\\BIN\\comun.dll#Comun"),
         QStringLiteral("Object={22222222-0000-0000-0000-000000000002}#1.0#0; Rejilla.ocx"),
         QStringLiteral("Form=frmMain.frm"), QStringLiteral("ExeName32=\"App.exe\""),
         QStringLiteral("Path32=\"..\\bin\"")},
        t - 60);
    tree.write(QStringLiteral("App/frmMain.frm"), {QStringLiteral("x")}, t - 60);
    // This project's Path32 and ExeName32 lead to bin/Rejilla.ocx, which is how the application's
    // bare Object name gets a folder.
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
        // A fresh list for each way, so no status from the first turn can make the second one
        // pass.
        ProjectListModel list;
        list.append(app, QStringLiteral("App.vbp"));
        list.append(control, QStringLiteral("Rejilla.vbp"));
        if (oneByOne) {
            // Each call gets a pass of its own, so the application's evaluation can share nothing
            // with the control's except the list.
            evaluateEntry(list, 1, EvaluationPass {QString(), options});
            evaluateEntry(list, 0, EvaluationPass {QString(), options});
        } else {
            evaluateRows(list, 0, 1, EvaluationPass {QString(), options});
        }
        const ProjectEntry &entry = list.entryAt(0);
        QCOMPARE(entry.subItem(StatusMark), marked ? kNeedsCompileMark : QString());
        QCOMPARE(entry.icon, marked ? EntryIcon::NeedsCompile : EntryIcon::Present);
        if (marked) {
            // A newer library or control is reported with the same kind as a newer source; the
            // path tells which file it was.
            QCOMPARE(entry.reason.kind, StatusReason::Kind::SourceNewer);
#ifdef Q_OS_WIN
            // Windows finds the file as the project writes it, in any case.
            QCOMPARE(QDir::cleanPath(entry.reason.path).toCaseFolded(), tree.path(reasonPath).toCaseFolded());
#else
            // The path is given as spelled on disk, bin/Comun.dll, and not as the project writes
            // it.
            QCOMPARE(entry.reason.path, tree.path(reasonPath));
#endif
            // Both marked rows put the newer file at 20; a new row with another time would need
            // this value to follow it.
            QCOMPARE(entry.reason.time, t + 20);
        }
        // The control's project file is a minute before the base and its output is at 5 or later,
        // so it stays unmarked whatever happens to the application.
        QVERIFY(list.entryAt(1).subItem(StatusMark).isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestOutOfDate)
#include "tst_outofdate.moc"

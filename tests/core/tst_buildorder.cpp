/*
 * Tests the three steps that turn project files into a build order. One reference line is read
 * into a kind and a path, the references of a list of projects are matched with the outputs those
 * projects build, and the resulting table is sorted so that a project comes after what it needs.
 * Projects are known by their index in the list throughout, so the position of an entry carries
 * meaning. The sorting tests pass in tables written by hand and need no files, which keeps a fault
 * there apart from one in the reading.
 */
#include "project/BuildOrder.h"
#include "project/ProjectReferences.h"

#include "ProjectTree.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vbfleet;

using Dependencies = QList<QList<int>>;
// Makes the table known to Qt's type system, so that it can be a test column. Entry i lists the
// indexes that project i needs: {{1}, {}} says that project 0 needs project 1 and project 1 needs
// nothing.
Q_DECLARE_METATYPE(Dependencies)

class TestBuildOrder : public QObject {
    Q_OBJECT

private slots:
    void referencedFileTakesThePathPart_data();
    void referencedFileTakesThePathPart();
    void projectsDependOnTheOutputsTheyReference();
    void keysInAnotherLetterCaseAreRead();
    void orderKeepsTheListWhereFree_data();
    void orderKeepsTheListWhereFree();
    void cycleIsReportedWithItsMembers_data();
    void cycleIsReportedWithItsMembers();
    void longChainNeedsNoDeepStack();
};

// The kind travels as an int, so the enum needs no registration of its own for the column.
void TestBuildOrder::referencedFileTakesThePathPart_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");

    const int none = int(ReferencedFile::Kind::None);
    const int output = int(ReferencedFile::Kind::Output);
    const int project = int(ReferencedFile::Kind::Project);
    // Split at "#", the line gives the identifier, the version, a number, the path and the
    // description; the path is the fourth part.
    QTest::newRow("type library") << "Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#"
                                     "..\\..\\..\\Windows\\SysWOW64\\stdole2.tlb#OLE Automation"
                                  << output << R"(..\..\..\Windows\SysWOW64\stdole2.tlb)";
    // The parts have to be counted from the front. Taking the last but one would give "Comun "
    // here, because the description is itself split at its "#".
    QTest::newRow("description holds #")
        << R"(Reference=*\G{6B263850-900B-11D0-9484-00A0C91110ED}#1.0#0#..\bin\Comun.dll#Comun #2 (v1))" << output
        << "..\\bin\\Comun.dll";
    // An Object line has its file after the semicolon, and the blank before the name is dropped.
    QTest::newRow("control") << "Object={831FDD16-0C5C-11D2-A9FC-0000F8754DA1}#2.0#0; MSCOMCTL.OCX" << output
                             << "MSCOMCTL.OCX";
    // After *\A the path follows directly, without an identifier or "#" parts, and it names a
    // project file instead of a built one.
    QTest::newRow("project of a group") << R"(Reference=*\A..\Comun\Comun.vbp)" << project << "..\\Comun\\Comun.vbp";
    QTest::newRow("key in another case") << "REFERENCE=*\\G{X}#1.0#0#a.dll#A" << output << "a.dll";
    QTest::newRow("too few parts") << "Reference=*\\G{X}#1.0" << none << "";
    // All the parts are there but the path is empty, which has to count as no reference rather
    // than as an output without a name.
    QTest::newRow("empty path") << "Reference=*\\G{X}#1.0#0##A" << none << "";
    QTest::newRow("object without file") << "Object={X}#1.0#0" << none << "";
    QTest::newRow("other key") << "Module=modRef; Reference.bas" << none << "";
    // The key is compared as a whole; a test for how the line starts would accept this one.
    QTest::newRow("key only starts alike") << "References=*\\G{X}#1.0#0#a.dll#A" << none << "";
}

void TestBuildOrder::referencedFileTakesThePathPart()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(QString, path);
    const ReferencedFile ref = referencedFile(line);
    QCOMPARE(int(ref.kind), kind);
    QCOMPARE(ref.path, path);
}

void TestBuildOrder::projectsDependOnTheOutputsTheyReference()
{
    // A shop's tree as it comes from Windows: a library built into ..\bin, a
    // control that references it in another letter case, an application that
    // uses both, and two projects that build a DLL of the same name.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    // No project in the list builds this file, so the lines that name it must add nothing to the
    // result.
    const QString stdole = QStringLiteral(
        "Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\\..\\Windows\\System32\\stdole2.tlb#OLE "
        "Automation");
    // The application stands before the library and the control it needs, so the expected indexes
    // cannot come from the list order by chance.
    const QStringList projects = {
        tree.write(QStringLiteral("App/App.vbp"),
                   {QStringLiteral("Type=Exe"), stdole,
                    QStringLiteral("Reference=*\\G{11111111-0000-0000-0000-000000000001}#1.0#0#"
                                   "C:\\Trabajo\\bin\\Comun.dll#Comun"), // written on another machine
                    QStringLiteral("Object={22222222-0000-0000-0000-000000000002}#1.0#0; Rejilla.ocx"),
                    QStringLiteral("Form=frmMain.frm"), QStringLiteral("ExeName32=\"App.exe\""),
                    QStringLiteral("Path32=\"..\\bin\"")}),
        tree.write(
            QStringLiteral("Controles/Rejilla.vbp"),
            {QStringLiteral("Type=Control"), stdole,
             QStringLiteral("Reference=*\\G{11111111-0000-0000-0000-000000000001}#1.0#0#..\\BIN\\COMUN.DLL#Comun"),
             QStringLiteral("UserControl=Rejilla.ctl"), QStringLiteral("ExeName32=\"Rejilla.ocx\""),
             QStringLiteral("Path32=\"..\\bin\"")}),
        tree.write(
            QStringLiteral("Comun/Comun.vbp"),
            {QStringLiteral("Type=OleDll"), stdole,
             // Its own output (binary compatibility) is no dependency.
             QStringLiteral("Reference=*\\G{11111111-0000-0000-0000-000000000001}#1.0#0#..\\bin\\Comun.dll#Comun"),
             QStringLiteral("Class=clsComun; clsComun.cls"), QStringLiteral("ExeName32=\"Comun.dll\""),
             QStringLiteral("Path32=\"..\\bin\"")}),
        tree.write(QStringLiteral("Util1/Util.vbp"),
                   {QStringLiteral("Type=OleDll"), QStringLiteral("ExeName32=\"Util.dll\"")}),
        tree.write(QStringLiteral("Util2/Util.vbp"),
                   {QStringLiteral("Type=OleDll"), QStringLiteral("ExeName32=\"Util.dll\"")}),
        // The path tells the two Util.dll apart; the bare name does not.
        tree.write(QStringLiteral("Herramientas/Herramientas.vbp"),
                   {QStringLiteral("Type=Exe"),
                    QStringLiteral("Reference=*\\G{33333333-0000-0000-0000-000000000003}#1.0#0#..\\Util2\\util.dll#U"),
                    QStringLiteral("Reference=*\\G{44444444-0000-0000-0000-000000000004}#1.0#0#D:\\x\\Util.dll#U"),
                    QStringLiteral("Reference=*\\A..\\App\\App.vbp"), QStringLiteral("ExeName32=\"H.exe\"")}),
        tree.path(QStringLiteral("Falta/Falta.vbp")), // missing: depends on nothing
    };

    // App finds Comun.dll (2) by its bare name, as the path is from another machine, and
    // Rejilla.ocx (1); the indexes come out ascending, not in line order. Herramientas gets 4
    // through the Util2 path and 0 through App.vbp, while D:\x\Util.dll fits both 3 and 4 by name
    // and so adds neither.
    const Dependencies expected = {{1, 2}, {2}, {}, {}, {}, {0, 4}, {}};
    QCOMPARE(projectDependencies(projects), expected);
}

void TestBuildOrder::keysInAnotherLetterCaseAreRead()
{
    // A list written on Windows names the project files as it likes; the
    // application's reference must still be seen, or it builds too early.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    tree.write(QStringLiteral("app/App.vbp"),
               {QStringLiteral("Type=Exe"),
                QStringLiteral("Reference=*\\G{11111111-0000-0000-0000-000000000001}#1.0#0#..\\lib\\Lib.dll#Lib"),
                QStringLiteral("ExeName32=\"App.exe\"")});
    tree.write(QStringLiteral("lib/Lib.vbp"), {QStringLiteral("Type=OleDll"), QStringLiteral("ExeName32=\"Lib.dll\"")});
    // Neither spelling is the one on disk. Where the file system tells letter case apart, simply
    // opening APP/app.VBP would fail, and the project would look like one without references.
    const QStringList projects = {tree.path(QStringLiteral("APP/app.VBP")), tree.path(QStringLiteral("Lib/LIB.vbp"))};

    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(projectDependencies(projects), (Dependencies {{1}, {}}));
}

void TestBuildOrder::orderKeepsTheListWhereFree_data()
{
    QTest::addColumn<Dependencies>("dependencies");
    QTest::addColumn<QList<int>>("order");

    QTest::newRow("empty list") << Dependencies {} << QList<int> {};
    QTest::newRow("no references") << Dependencies {{}, {}, {}} << QList<int> {0, 1, 2};
    QTest::newRow("already in order") << Dependencies {{}, {0}, {1}} << QList<int> {0, 1, 2};
    QTest::newRow("chain backwards") << Dependencies {{1}, {2}, {}} << QList<int> {2, 1, 0};
    // Project 3 is pulled forward to just before project 0, and the rest keep their places. Always
    // taking the lowest project that is free would give 1, 2, 3, 0, which is valid too but moves
    // project 0 to the end.
    QTest::newRow("dependency moves just before its user") << Dependencies {{3}, {}, {}, {}} << QList<int> {3, 0, 1, 2};
    // Project 2 is placed for project 0 and is already there when project 1 asks for it, so it is
    // not listed again.
    QTest::newRow("shared library once") << Dependencies {{2}, {2}, {}} << QList<int> {2, 0, 1};
    // The table names 3 before 2, yet 2 is built first: among the dependencies of one project the
    // list order decides.
    QTest::newRow("dependencies in list order") << Dependencies {{3, 2}, {}, {}, {}} << QList<int> {2, 3, 0, 1};
    // Project 0 names itself, an index past the end and a negative one; project 1 names project 0
    // twice. What is left is that 1 needs 0.
    QTest::newRow("bad indexes and self ignored") << Dependencies {{0, 7, -1}, {0, 0}} << QList<int> {0, 1};
}

void TestBuildOrder::orderKeepsTheListWhereFree()
{
    QFETCH(Dependencies, dependencies);
    QFETCH(QList<int>, order);
    const BuildOrder result = buildOrder(dependencies);
    QVERIFY(!result.hasCycle());
    QCOMPARE(result.order, order);
}

void TestBuildOrder::cycleIsReportedWithItsMembers_data()
{
    QTest::addColumn<Dependencies>("dependencies");
    QTest::addColumn<QList<int>>("cycle");

    QTest::newRow("two") << Dependencies {{1}, {0}} << QList<int> {0, 1};
    // Each member needs the one after it and the last needs the first: 1 needs 3, 3 needs 2 and 2
    // needs 1. Project 0 has no part in it.
    QTest::newRow("three, found from inside") << Dependencies {{}, {3}, {1}, {2}} << QList<int> {1, 3, 2};
    // The search can enter the cycle from project 0, which needs 2. Project 0 is not a member, so
    // only 2, 3, 4 may be reported.
    QTest::newRow("behind a project outside it") << Dependencies {{2}, {}, {3}, {4}, {2}} << QList<int> {2, 3, 4};
}

void TestBuildOrder::cycleIsReportedWithItsMembers()
{
    QFETCH(Dependencies, dependencies);
    QFETCH(QList<int>, cycle);
    const BuildOrder result = buildOrder(dependencies);
    QVERIFY(result.hasCycle());
    QCOMPARE(result.cycle, cycle);
    // With a cycle there is no partial order either, so a caller must look at hasCycle() first.
    QVERIFY(result.order.isEmpty());
}

void TestBuildOrder::longChainNeedsNoDeepStack()
{
    // As many projects as a list holds, each using the next one.
    const int count = 32767;
    Dependencies deps(count);
    // The last project, 32766, has no next one and keeps its empty entry, which ends the chain.
    for (int i = 0; i + 1 < count; ++i)
        deps[i] = {i + 1};
    // Everything hangs on project 0, so a search that called itself for each dependency would go
    // 32767 calls deep from there.
    const BuildOrder result = buildOrder(deps);
    QCOMPARE(result.order.size(), count);
    // The chain comes out reversed: 32766 needs nothing and is first, project 0 needs all the
    // others and is last.
    QCOMPARE(result.order.first(), count - 1);
    QCOMPARE(result.order.last(), 0);
}

QTEST_GUILESS_MAIN(TestBuildOrder)
#include "tst_buildorder.moc"

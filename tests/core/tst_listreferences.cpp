// References to what other projects of the list build, on trees shaped as
// shops keep them: a stale copy of a DLL committed beside its user, and an
// output folder written in another letter case than the disk has it.
#include "ProjectTree.h"

#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vbfleet;

class TestListReferences : public QObject {
    Q_OBJECT

private slots:
    void staleCopyBesideTheUserDoesNotHideTheListsBuild_data();
    void staleCopyBesideTheUserDoesNotHideTheListsBuild();
    void reasonNamesTheBuiltFileAsFoundOnDisk();
};

namespace {
const QString kSendMailReference
    = QStringLiteral("Reference=*\\G{A8B4C3A3-7B8D-4E1B-9C1A-4B9A7C1E2D3F}#5.4#0#vbSendMail.dll#vbSendMail Component");

EvaluationOptions withReferences()
{
    EvaluationOptions options;
    options.checkReferences = true;
    return options;
}
} // namespace

void TestListReferences::staleCopyBesideTheUserDoesNotHideTheListsBuild_data()
{
    QTest::addColumn<qint64>("staleAt"); // the user's executable is built at 10
    QTest::addColumn<qint64>("builtAt"); // the list project's DLL
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("reasonPath"); // below the root

    QTest::newRow("the list's build is newer")
        << qint64(-100) << qint64(20) << true << "VS Projects/VB/vbSendMail/vbSendMail.dll";
    QTest::newRow("the stale copy is newer") << qint64(20) << qint64(-100) << true << "Samples/SendMail/vbSendMail.dll";
    QTest::newRow("both older") << qint64(-100) << qint64(5) << false << "";
}

void TestListReferences::staleCopyBesideTheUserDoesNotHideTheListsBuild()
{
    QFETCH(qint64, staleAt);
    QFETCH(qint64, builtAt);
    QFETCH(bool, marked);
    QFETCH(QString, reasonPath);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const qint64 t = ProjectTree::base();
    const QString user = tree.write(QStringLiteral("Samples/SendMail/BulkMailExample.vbp"),
                                    {QStringLiteral("Type=Exe"), kSendMailReference, QStringLiteral("Form=frmMain.frm"),
                                     QStringLiteral("ExeName32=\"BulkMailExample.exe\"")},
                                    t - 60);
    tree.write(QStringLiteral("Samples/SendMail/frmMain.frm"), {QStringLiteral("x")}, t - 60);
    tree.write(QStringLiteral("Samples/SendMail/BulkMailExample.exe"), {QStringLiteral("x")}, t + 10);
    tree.write(QStringLiteral("Samples/SendMail/vbSendMail.dll"), {QStringLiteral("stale")}, t + staleAt);
    const QString library
        = tree.write(QStringLiteral("Samples/SendMail/vbSendMail.vbp"),
                     {QStringLiteral("Type=OleDll"), QStringLiteral("Class=clsSendMail; clsSendMail.cls"),
                      QStringLiteral("ExeName32=\"vbSendMail.dll\""),
                      QStringLiteral("Path32=\"..\\..\\VS Projects\\VB\\vbSendMail\"")},
                     t - 60);
    tree.write(QStringLiteral("Samples/SendMail/clsSendMail.cls"), {QStringLiteral("x")}, t - 60);
    tree.write(QStringLiteral("VS Projects/VB/vbSendMail/vbSendMail.dll"), {QStringLiteral("built")}, t + builtAt);

    for (bool oneByOne : {false, true}) {
        ProjectListModel list;
        list.append(user, QStringLiteral("BulkMailExample.vbp"));
        list.append(library, QStringLiteral("vbSendMail.vbp"));
        const EvaluationPass pass {QString(), withReferences()};
        if (oneByOne) {
            evaluateEntry(list, 1, pass);
            evaluateEntry(list, 0, pass);
        } else {
            evaluateRows(list, 0, 1, pass);
        }
        const ProjectEntry &entry = list.entryAt(0);
        QCOMPARE(entry.subItem(StatusMark), marked ? kNeedsCompileMark : QString());
        if (marked) {
            QCOMPARE(entry.reason.kind, StatusReason::Kind::SourceNewer);
            QCOMPARE(QDir::cleanPath(entry.reason.path), tree.path(reasonPath));
            QCOMPARE(entry.reason.time, t + std::max(staleAt, builtAt));
        }
    }
}

void TestListReferences::reasonNamesTheBuiltFileAsFoundOnDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const qint64 t = ProjectTree::base();
    // The reference was written on another machine; the list builds the DLL
    // into "..\debug", which is "Debug" on this disk.
    const QString user = tree.write(
        QStringLiteral("GlobWiz/GlobWiz.vbp"),
        {QStringLiteral("Type=Exe"),
         QStringLiteral("Reference=*\\G{6B2E8A31-5D7C-4F0A-8E2B-1C9D3A4B5E6F}#1.0#0#..\\..\\Common\\VBCore.dll#VBCore"),
         QStringLiteral("ExeName32=\"GlobWiz.exe\"")},
        t - 60);
    tree.write(QStringLiteral("GlobWiz/GlobWiz.exe"), {QStringLiteral("x")}, t + 10);
    const QString library = tree.write(QStringLiteral("VBCore/VBCore.vbp"),
                                       {QStringLiteral("Type=OleDll"), QStringLiteral("ExeName32=\"VBCore.dll\""),
                                        QStringLiteral("Path32=\"..\\debug\"")},
                                       t - 60);
    const QString built = tree.write(QStringLiteral("Debug/VBCore.dll"), {QStringLiteral("x")}, t + 20);

    ProjectListModel list;
    list.append(user, QStringLiteral("GlobWiz.vbp"));
    list.append(library, QStringLiteral("VBCore.vbp"));
    evaluateRows(list, 0, 1, EvaluationPass {QString(), withReferences()});
    const ProjectEntry &entry = list.entryAt(0);
    QCOMPARE(entry.subItem(StatusMark), kNeedsCompileMark);
    QCOMPARE(entry.reason.kind, StatusReason::Kind::SourceNewer);
#ifdef Q_OS_WIN
    QCOMPARE(QDir::cleanPath(entry.reason.path).toCaseFolded(), built.toCaseFolded());
#else
    QCOMPARE(entry.reason.path, built);
#endif
    // What --why and the tooltip say names that file, not the reference's path.
    QVERIFY2(reasonText(entry.reason).contains(QDir::toNativeSeparators(QDir::cleanPath(entry.reason.path))),
             qPrintable(reasonText(entry.reason)));
}

QTEST_GUILESS_MAIN(TestListReferences)
#include "tst_listreferences.moc"

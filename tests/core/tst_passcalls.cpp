// The file-system calls one project costs, by kind: on a file server each is
// a round trip, so their number is pinned. And folders that are there but
// cannot be read.
#include "evaluation/ProjectEvaluator.h"
#include "services/FileSystemCache.h"
#include "services/FileSystemCalls.h"
#include "text/TextCodec.h"

#include "../support/ProjectTree.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <atomic>
#include <cerrno>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace vbfleet;

namespace {

std::array<std::atomic<int>, 4> g_calls {};

void countCall(FileSystemCall call)
{
    g_calls[size_t(call)].fetch_add(1);
}

struct Calls {
    int lookups = 0, listings = 0, opens = 0, reads = 0;
    static Calls taken()
    {
        Calls c {g_calls[size_t(FileSystemCall::Lookup)].exchange(0),
                 g_calls[size_t(FileSystemCall::Listing)].exchange(0),
                 g_calls[size_t(FileSystemCall::Open)].exchange(0), g_calls[size_t(FileSystemCall::Read)].exchange(0)};
        return c;
    }
    int total() const { return lookups + listings + opens + reads; }
    QString text() const
    {
        return QStringLiteral("lookups %1, listings %2, opens %3, reads %4")
            .arg(lookups)
            .arg(listings)
            .arg(opens)
            .arg(reads);
    }
};

#ifndef Q_OS_WIN
// A folder the next call of a kind finds gone: removed just before it.
QString g_removeAt;
FileSystemCall g_removeBefore = FileSystemCall::Open;

void removeFolder(FileSystemCall call)
{
    countCall(call);
    if (call == g_removeBefore && !g_removeAt.isEmpty()) {
        QDir(g_removeAt).removeRecursively();
        g_removeAt.clear();
    }
}
#endif

QString numbered(const QString &text, int p)
{
    return QString(text).replace(QStringLiteral("%1"), QString::number(p));
}

} // namespace

class TestPassCalls : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void callsOfOneProjectArePinned_data();
    void callsOfOneProjectArePinned();
    void folderThatCannotBeReadGivesMissing_data();
    void folderThatCannotBeReadGivesMissing();
};

void TestPassCalls::cleanup()
{
    setFileSystemCallObserver(nullptr);
    for (const FileSystemCall call :
         {FileSystemCall::Lookup, FileSystemCall::Listing, FileSystemCall::Open, FileSystemCall::Read})
        failFileSystemCalls(call, 0);
    Calls::taken();
#ifndef Q_OS_WIN
    g_removeAt.clear();
#endif
    TextCodec::configure(QString());
}

// Three projects of one shape in one pass, as a refresh meets them; the
// counts of the third, when everything the projects share is known. Each
// has its folder opened and listed once, its file opened and read once, and
// a lookup for each name its listing has; values that name no file ("Exe",
// "1") and names the listing lacks cost nothing.
void TestPassCalls::callsOfOneProjectArePinned_data()
{
    QTest::addColumn<QStringList>("lines"); // of P%1/P%1.vbp, %1 the project's number
    QTest::addColumn<QStringList>("files"); // beside them, %1 likewise
    QTest::addColumn<bool>("cp932"); // the project file is written in Shift-JIS
    QTest::addColumn<int>("lookups");
    QTest::addColumn<int>("listings");
    QTest::addColumn<int>("opens");
    QTest::addColumn<int>("reads");

    const QStringList common {
        "Type=Exe",
        "MajorVer=1",
        "Startup=\"frmMain\"",
        "Object={831FDD16-0C5C-11D2-A9FC-0000F8754DA1}#2.0#0; MSCOMCTL.OCX",
        R"(Reference=*\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\..\stdole2.tlb#OLE Automation)",
        "ExeName32=\"P%1.exe\"",
        R"(Path32="..\bin")"};
    // The executable and three sources: four lookups.
    QTest::newRow("sources beside the project")
        << (QStringList {"Form=frmMain.frm", "Module=modA; modA.bas", "Class=clsB; clsB.cls"} + common)
        << QStringList {"P%1/frmMain.frm", "P%1/modA.bas", "P%1/clsB.cls"} << false << 4 << 1 << 2 << 1;
    // The shared module was looked up for the first project, once for all.
    QTest::newRow("a shared module in ..\\Common")
        << (QStringList {"Form=frmMain.frm", "Module=modC; ..\\Common\\modC.bas"} + common)
        << QStringList {"P%1/frmMain.frm", "Common/modC.bas"} << false << 2 << 1 << 2 << 1;
    // The listing gives the spelling on disk: one lookup for its time.
    QTest::newRow("names in another letter case")
        << (QStringList {"Form=FRMMAIN.FRM", "Module=MODA; ModA.Bas"} + common)
        << QStringList {"P%1/frmMain.frm", "P%1/modA.bas"} << false << 3 << 1 << 2 << 1;
    QTest::newRow("a Shift-JIS project naming 画面.frm")
        << (QStringList {"Form=画面.frm", "Module=定数; 定数.bas"} + common)
        << QStringList {"P%1/画面.frm", "P%1/定数.bas"} << true << 3 << 1 << 2 << 1;
}

void TestPassCalls::callsOfOneProjectArePinned()
{
#ifdef Q_OS_WIN
    QSKIP("the counts are those of the POSIX folder cache");
#endif
    QFETCH(QStringList, lines);
    QFETCH(QStringList, files);
    QFETCH(bool, cp932);
    QFETCH(int, lookups);
    QFETCH(int, listings);
    QFETCH(int, opens);
    QFETCH(int, reads);

    if (cp932)
        QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    QStringList keys;
    for (int p = 1; p <= 3; ++p) {
        QByteArray bytes;
        for (const QString &line : lines)
            bytes += (cp932 ? TextCodec::encode(numbered(line, p)) : numbered(line, p).toUtf8()) + "\r\n";
        for (const QString &file : files)
            tree.write(numbered(file, p), {QStringLiteral("x")}, ProjectTree::base() - 60);
        tree.write(QStringLiteral("bin/P%1.exe").arg(p), {QStringLiteral("x")}, ProjectTree::base() + 10);
        keys << tree.writeBytes(QStringLiteral("P%1/P%1.vbp").arg(p), bytes, ProjectTree::base());
    }

    FileSystemCache cache;
    setFileSystemCallObserver(countCall);
    for (int p = 0; p < 2; ++p)
        QVERIFY(!evaluateProject(cache, keys[p]).needsCompile());
    const Calls first = Calls::taken();
    const ProjectStatus third = evaluateProject(cache, keys[2]);
    const Calls calls = Calls::taken();
    setFileSystemCallObserver(nullptr);

    QCOMPARE(third.outcome, ProjectStatus::Outcome::Evaluated);
    QVERIFY(!third.needsCompile());
    QVERIFY2(calls.lookups == lookups && calls.listings == listings && calls.opens == opens && calls.reads == reads,
             qPrintable(calls.text()));
    // The first two paid for what they share, and not much more.
    QVERIFY2(first.total() <= 2 * calls.total() + 8, qPrintable(first.text()));

    // A source touched later is still found: the listing told the name, the
    // lookup its time.
    ProjectTree::setTime(tree.path(numbered(files.first(), 3)), ProjectTree::base() + 20);
    FileSystemCache next;
    QVERIFY(evaluateProject(next, keys[2]).needsCompile());
}

// A project whose folder is there but cannot be opened or listed gets the
// marks of a missing file, and the folder is named; one that is gone is
// simply missing. Either way in a few calls, never a wait or a loop.
void TestPassCalls::folderThatCannotBeReadGivesMissing_data()
{
    QTest::addColumn<int>("failing"); // the FileSystemCall that fails, or -1
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("removedBefore"); // the FileSystemCall before which the folder goes, or -1
    QTest::addColumn<int>("permissions"); // of the folder, or -1
    QTest::addColumn<bool>("named"); // the folder is named as unreadable
    QTest::addColumn<bool>("evaluated");

#ifndef Q_OS_WIN
    const int open = int(FileSystemCall::Open);
    const int listing = int(FileSystemCall::Listing);
    QTest::newRow("a share that went away") << open << ENOTCONN << -1 << -1 << true << false;
    QTest::newRow("a stale handle") << open << ESTALE << -1 << -1 << true << false;
    QTest::newRow("a disk error while listing") << listing << EIO << -1 << -1 << true << false;
    QTest::newRow("no permissions at all") << -1 << 0 << -1 << 0 << true << false;
    // Its names can still be looked up one by one, though it cannot be listed.
    QTest::newRow("search permission only") << -1 << 0 << -1 << int(QFileDevice::ExeOwner) << false << true;
    QTest::newRow("removed before it was opened") << -1 << 0 << open << -1 << false << false;
    QTest::newRow("removed after it was opened") << -1 << 0 << listing << -1 << false << false;
#endif
}

void TestPassCalls::folderThatCannotBeReadGivesMissing()
{
#ifdef Q_OS_WIN
    QSKIP("the POSIX folder cache's faults");
#else
    QFETCH(int, failing);
    QFETCH(int, error);
    QFETCH(int, removedBefore);
    QFETCH(int, permissions);
    QFETCH(bool, named);
    QFETCH(bool, evaluated);
    if (permissions >= 0 && ::geteuid() == 0)
        QSKIP("permissions do not bite as root");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString project = tree.write(QStringLiteral("P/P.vbp"),
                                       {QStringLiteral("Form=frmMain.frm"), QStringLiteral("ExeName32=\"P.exe\"")});
    tree.write(QStringLiteral("P/frmMain.frm"), {QStringLiteral("x")});
    tree.write(QStringLiteral("P/P.exe"), {QStringLiteral("x")}, ProjectTree::base() + 10);
    const QString folder = tree.path(QStringLiteral("P"));

    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (permissions >= 0)
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(permissions)));
    if (failing >= 0)
        failFileSystemCalls(FileSystemCall(failing), error);
    if (removedBefore >= 0) {
        g_removeAt = folder;
        g_removeBefore = FileSystemCall(removedBefore);
        setFileSystemCallObserver(removeFolder);
    } else {
        setFileSystemCallObserver(countCall);
    }

    FileSystemCache cache;
    const ProjectStatus status = evaluateProject(cache, project, QStringLiteral("2024/03/07 10:00:00"));
    const Calls calls = Calls::taken();
    setFileSystemCallObserver(nullptr);
    failFileSystemCalls(FileSystemCall::Open, 0);
    failFileSystemCalls(FileSystemCall::Listing, 0);

    QCOMPARE(status.outcome, evaluated ? ProjectStatus::Outcome::Evaluated : ProjectStatus::Outcome::Missing);
    if (!evaluated) {
        QCOMPARE(status.icon, EntryIcon::Missing);
        QVERIFY(status.folder.isEmpty());
    }
    QCOMPARE(status.unreadableFolder, named ? folder : QString());
    QVERIFY2(calls.total() <= 6, qPrintable(calls.text()));
#endif
}

QTEST_GUILESS_MAIN(TestPassCalls)
#include "tst_passcalls.moc"

// What a pass asks of the file system, counted through the calls' seam: on
// Windows a project's folder is listed once with its names' times, and
// only the names the listing cannot answer for are looked up.
#include "EvaluationTree.h"

#include "services/FileSystem.h"
#include "services/FileSystemCalls.h"

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include "services/FolderCallsWin.h"

#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

std::array<std::atomic<int>, 4> g_calls;

void countCall(FileSystemCall call)
{
    g_calls[size_t(call)].fetch_add(1, std::memory_order_relaxed);
}

// As on a file server: each lookup takes a while, and the threads of a
// pass meet on the same names.
void countSlowly(FileSystemCall call)
{
    countCall(call);
    if (call == FileSystemCall::Lookup)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

struct CallCounts {
    int lookups = 0;
    int listings = 0;
    int opens = 0;
    int reads = 0;

    int total() const { return lookups + listings + opens + reads; }
    QByteArray text() const
    {
        return QStringLiteral("lookups %1, listings %2, opens %3, reads %4")
            .arg(lookups)
            .arg(listings)
            .arg(opens)
            .arg(reads)
            .toUtf8();
    }
};

// Counts the calls made while it lives.
class CountedCalls {
public:
    explicit CountedCalls(FileSystemCallObserver observer = countCall)
    {
        for (std::atomic<int> &n : g_calls)
            n.store(0);
        setFileSystemCallObserver(observer);
    }
    ~CountedCalls() { setFileSystemCallObserver(nullptr); }
    CountedCalls(const CountedCalls &) = delete;
    CountedCalls &operator=(const CountedCalls &) = delete;

    static CallCounts counts()
    {
        return CallCounts {g_calls[size_t(FileSystemCall::Lookup)].load(),
                           g_calls[size_t(FileSystemCall::Listing)].load(),
                           g_calls[size_t(FileSystemCall::Open)].load(), g_calls[size_t(FileSystemCall::Read)].load()};
    }
};

// A key as the list holds it on this system.
QString keyOf(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Sets a file's last-write time to the millisecond, before 1970 too.
bool setTime(const QString &path, qint64 ms)
{
#ifdef Q_OS_WIN
    QFile f(path);
    return f.open(QIODevice::ReadWrite)
        && f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), QFileDevice::FileModificationTime);
#else
    // Qt's own call refuses the fractions of times before 1970 here.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), long((ms - seconds * 1000) * 1000000)}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
#endif
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// A project App/App.vbp naming count modules modNN.bas, on the disk as
// ModNN.bas when otherCase; all at base(), the executable ten seconds later
// in bin\ or beside the project.
QString writeProject(ProjectTree &tree, int count, bool otherCase, bool exeBeside, const QStringList &extra = {})
{
    QStringList lines {QStringLiteral("Type=Exe")};
    for (int n = 0; n < count; ++n) {
        const QString name = QStringLiteral("mod%1").arg(n, 2, 10, QLatin1Char('0'));
        lines << QStringLiteral("Module=%1; %1.bas").arg(name);
        const QString onDisk = otherCase ? QStringLiteral("Mod%1").arg(n, 2, 10, QLatin1Char('0')) : name;
        tree.write(QStringLiteral("App/%1.bas").arg(onDisk), {QStringLiteral("Attribute VB_Name = \"x\"")},
                   ProjectTree::base());
    }
    lines += extra;
    lines << QStringLiteral("ExeName32=\"App.exe\"");
    if (!exeBeside)
        lines << QStringLiteral("Path32=\"bin\"");
    tree.write(exeBeside ? QStringLiteral("App/App.exe") : QStringLiteral("App/bin/App.exe"), {QStringLiteral("exe")},
               ProjectTree::base() + 10);
    return tree.write(kProject, lines, ProjectTree::base() - 60);
}

} // namespace

class TestFolderCalls : public QObject {
    Q_OBJECT

private slots:
    void projectFolderCostsOneListing_data();
    void projectFolderCostsOneListing();
    void namesTheListingLacksAreLookedUp_data();
    void namesTheListingLacksAreLookedUp();
    void otherCaseIsFoundAsTheListingSpellsIt_data();
    void otherCaseIsFoundAsTheListingSpellsIt();
    void timesAreThoseOfAPathLookup_data();
    void timesAreThoseOfAPathLookup();
    void newerSourceIsFoundWithItsSecond_data();
    void newerSourceIsFoundWithItsSecond();
    void threadsOfAPassShareOneListing();
    void longPathsAreEvaluatedAsBefore_data();
    void longPathsAreEvaluatedAsBefore();
    void linkedSourceGivesItsTargetsTime();
    void folderThatIsNotThere_data();
    void folderThatIsNotThere();
    void listingErrorsTellMissingFromUnreadable_data();
    void listingErrorsTellMissingFromUnreadable();
};

void TestFolderCalls::projectFolderCostsOneListing_data()
{
    QTest::addColumn<bool>("otherCase");
    QTest::addColumn<bool>("exeBeside");
    QTest::addColumn<int>("lookups"); // on Windows

    // Type=Exe names no file, but the listing cannot tell it from a name that
    // listings leave out (a short name, a device): it is looked up.
    QTest::newRow("20 sources, the executable in bin") << false << false << 2;
    QTest::newRow("20 sources in another letter case") << true << false << 2;
    QTest::newRow("20 sources and the executable beside them") << false << true << 1;
}

void TestFolderCalls::projectFolderCostsOneListing()
{
    QFETCH(bool, otherCase);
    QFETCH(bool, exeBeside);
    QFETCH(int, lookups);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const int sources = 20;
    const QString key = keyOf(writeProject(tree, sources, otherCase, exeBeside));

    FileSystemCache cache;
    ProjectStatus status;
    CallCounts counts;
    {
        CountedCalls counted;
        status = evaluateProject(cache, key);
        counts = CountedCalls::counts();
    }
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.exeTime, at(15, 10));
    QVERIFY(!status.needsCompile());
    QVERIFY(status.unreadableFolder.isEmpty());
#ifdef Q_OS_WIN
    // One listing answers for the project file and every source; the
    // project file is read in one piece.
    QVERIFY2(counts.listings == 1, counts.text());
    QVERIFY2(counts.lookups == lookups, counts.text());
    QVERIFY2(counts.opens == 1 && counts.reads == 1, counts.text());
#else
    // This system's own counts are pinned where its folder cache is tested.
    Q_UNUSED(lookups);
    QVERIFY2(counts.total() <= sources + 8, counts.text());
#endif
}

void TestFolderCalls::namesTheListingLacksAreLookedUp_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("folders"); // made below App/
    QTest::addColumn<int>("lookups"); // on Windows, with the one of Type=Exe
    QTest::addColumn<bool>("marked");

    QTest::newRow("a name not in the folder")
        << QStringList {QStringLiteral("Module=Nada; Nada.bas")} << QStringList() << 2 << false;
    QTest::newRow("the same missing name twice")
        << QStringList {QStringLiteral("Module=Nada; Nada.bas"), QStringLiteral("Module=Nada; NADA.BAS")}
        << QStringList() << 2 << false;
    QTest::newRow("a folder in a source's place, answered by the listing")
        << QStringList {QStringLiteral("Module=Sub; Sub")} << QStringList {QStringLiteral("Sub")} << 1 << false;
    QTest::newRow("a name in another folder")
        << QStringList {QStringLiteral("Module=Shared; ..\\Shared\\m.bas")} << QStringList() << 2 << false;
}

void TestFolderCalls::namesTheListingLacksAreLookedUp()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, folders);
    QFETCH(int, lookups);
    QFETCH(bool, marked);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    for (const QString &folder : folders)
        QVERIFY(QDir().mkpath(tree.path(QStringLiteral("App/") + folder)));
    const QString key = keyOf(writeProject(tree, 3, false, true, lines));

    FileSystemCache cache;
    CountedCalls counted;
    const ProjectStatus status = evaluateProject(cache, key);
    const CallCounts counts = CountedCalls::counts();
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.needsCompile(), marked);
#ifdef Q_OS_WIN
    QVERIFY2(counts.listings == 1, counts.text());
    QVERIFY2(counts.lookups == lookups, counts.text());
#else
    Q_UNUSED(lookups);
    QVERIFY2(counts.total() <= 12, counts.text());
#endif
}

void TestFolderCalls::otherCaseIsFoundAsTheListingSpellsIt_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("onDisk");

    QTest::newRow("ASCII") << "FRMMAIN.FRM"
                           << "frmMain.frm";
    QTest::newRow("ASCII, mixed") << "modmain.BAS"
                                  << "ModMain.bas";
    QTest::newRow("accented letters") << "ÉCRAN.frm"
                                      << "écran.frm";
    QTest::newRow("full-width letters") << "ＦＲＭ画面.frm"
                                        << "ｆｒｍ画面.frm";
    QTest::newRow("Greek") << "ΑΒΓ.bas"
                           << "αβγ.bas";
}

void TestFolderCalls::otherCaseIsFoundAsTheListingSpellsIt()
{
    QFETCH(QString, asked);
    QFETCH(QString, onDisk);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString source = tree.write(QStringLiteral("App/") + onDisk, {QStringLiteral("x")}, ProjectTree::base() + 20);
    const QString key = keyOf(writeProject(tree, 2, false, true, {QStringLiteral("Module=m; %1").arg(asked)}));

    FileSystemCache cache;
    CountedCalls counted;
    const ProjectStatus status = evaluateProject(cache, key);
    const CallCounts counts = CountedCalls::counts();
    QVERIFY(status.needsCompile());
    QCOMPARE(status.reason.kind, StatusReason::Kind::SourceNewer);
    QCOMPARE(status.reason.name, asked); // as the project names it
    QCOMPARE(fileNameOf(status.reason.path), onDisk); // as the folder holds it
    QCOMPARE(status.reason.time, ProjectTree::base() + 20);
#ifdef Q_OS_WIN
    QVERIFY2(counts.lookups == 1 && counts.listings == 1, counts.text());
#else
    QVERIFY2(counts.total() <= 12, counts.text());
#endif

    // The folder's name and a whole path to it give the same entry.
    FileSystemCache::InFolder here(cache, QFileInfo(key).path());
    const FileSystemCache::File viaFolder = here.file(asked);
    const FileSystemCache::File viaPath = cache.file(QDir(QFileInfo(key).path()).filePath(asked));
    for (const FileSystemCache::File &f : {viaFolder, viaPath}) {
        QVERIFY(f.found);
        QCOMPARE(fileNameOf(f.path), onDisk);
        QCOMPARE(f.time, ProjectTree::base() + 20);
        QCOMPARE(QFileInfo(f.path).canonicalFilePath(), QFileInfo(source).canonicalFilePath());
    }
}

void TestFolderCalls::timesAreThoseOfAPathLookup_data()
{
    QTest::addColumn<qint64>("ms"); // since the epoch, UTC

    const qint64 base = ProjectTree::base() * 1000;
    QTest::newRow("a whole second") << base;
    QTest::newRow("a millisecond after") << base + 1;
    QTest::newRow("a millisecond before the next") << base + 999;
    QTest::newRow("2038 and after") << qint64(2200000000) * 1000 + 500;
    QTest::newRow("1980") << qint64(315532800) * 1000 + 250;
    QTest::newRow("half a second before 1970") << qint64(-500);
    QTest::newRow("a second and a half before 1970") << qint64(-1500);
    QTest::newRow("a whole second before 1970") << qint64(-1000);
    QTest::newRow("1969-07-20") << qint64(-14182940) * 1000 - 300;
}

// The listing's time is the second a lookup by path gives, rounding and
// all, before 1970 too.
void TestFolderCalls::timesAreThoseOfAPathLookup()
{
    QFETCH(qint64, ms);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString path = tree.write(QStringLiteral("App/mod.bas"), {QStringLiteral("x")});
    QVERIFY(setTime(path, ms));
    if (QFileInfo(path).lastModified().toMSecsSinceEpoch() != ms)
        QSKIP("this file system does not keep that time");
    const std::optional<qint64> byPath = fs::fileTime(path);
    QVERIFY(byPath);
#ifdef Q_OS_WIN
    QCOMPARE(*byPath, QFileInfo(path).lastModified().toSecsSinceEpoch());
#endif

    FileSystemCache cache;
    FileSystemCache::InFolder here(cache, QFileInfo(path).path());
    QVERIFY(here.takes(u"mod.bas"));
    CountedCalls counted;
    const FileSystemCache::Stamp stamp = here.stamp(u"mod.bas");
    QVERIFY(stamp.found);
    QCOMPARE(stamp.time, *byPath);
    QCOMPARE(here.file(u"MOD.BAS").time, *byPath);
#ifdef Q_OS_WIN
    QVERIFY2(CountedCalls::counts().lookups == 0, CountedCalls::counts().text());
#endif
}

void TestFolderCalls::newerSourceIsFoundWithItsSecond_data()
{
    QTest::addColumn<qint64>("sourceMs"); // after base(); the executable is at base() + 10 s
    QTest::addColumn<bool>("marked");

    QTest::newRow("the same second") << qint64(10000) << false;
    QTest::newRow("late in the same second") << qint64(10999) << false;
    QTest::newRow("the next second") << qint64(11000) << true;
    QTest::newRow("a second before") << qint64(9000) << false;
}

void TestFolderCalls::newerSourceIsFoundWithItsSecond()
{
    QFETCH(qint64, sourceMs);
    QFETCH(bool, marked);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString key = keyOf(writeProject(tree, 20, true, true));
    QVERIFY(setTime(tree.path(QStringLiteral("App/Mod19.bas")), ProjectTree::base() * 1000 + sourceMs));

    FileSystemCache cache;
    CountedCalls counted;
    const ProjectStatus status = evaluateProject(cache, key);
    QCOMPARE(status.needsCompile(), marked);
    if (marked) {
        QCOMPARE(status.reason.kind, StatusReason::Kind::SourceNewer);
        QCOMPARE(status.reason.time, ProjectTree::base() + sourceMs / 1000);
        QCOMPARE(fileNameOf(status.reason.path), QStringLiteral("Mod19.bas"));
    }
#ifdef Q_OS_WIN
    QVERIFY2(CountedCalls::counts().lookups == 1, CountedCalls::counts().text());
#endif
}

// The projects of one folder, evaluated on several threads at once through
// one cache: the folder is listed once for all of them, and a name they all
// look up at the same time is looked up once.
void TestFolderCalls::threadsOfAPassShareOneListing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const int projects = 24;
    QStringList keys;
    tree.write(QStringLiteral("Many/Shared.bas"), {QStringLiteral("x")}, ProjectTree::base());
    for (int i = 0; i < projects; ++i) {
        const QString name = QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0'));
        // Every third project has a module newer than its executable.
        tree.write(QStringLiteral("Many/%1.bas").arg(name), {QStringLiteral("x")},
                   ProjectTree::base() + (i % 3 == 0 ? 20 : 0));
        tree.write(QStringLiteral("Many/%1.exe").arg(name), {QStringLiteral("exe")}, ProjectTree::base() + 10);
        keys << keyOf(
            tree.write(QStringLiteral("Many/%1.vbp").arg(name),
                       {QStringLiteral("Type=Exe"), QStringLiteral("Module=S; SHARED.BAS"),
                        QStringLiteral("Module=M; %1.BAS").arg(name), QStringLiteral("ExeName32=\"%1.exe\"").arg(name)},
                       ProjectTree::base() - 60));
    }

    FileSystemCache cache(FileSystemCache::Sharing::Threads);
    std::vector<ProjectStatus> statuses(static_cast<size_t>(projects));
    CallCounts counts;
    {
        CountedCalls counted(countSlowly);
        const int threads = 6;
        std::vector<std::thread> workers;
        workers.reserve(threads);
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (int i = t; i < projects; i += threads)
                    statuses[size_t(i)] = evaluateProject(cache, keys[i]);
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        counts = CountedCalls::counts();
    }
    for (int i = 0; i < projects; ++i) {
        QCOMPARE(statuses[size_t(i)].outcome, ProjectStatus::Outcome::Evaluated);
        QCOMPARE(statuses[size_t(i)].needsCompile(), i % 3 == 0);
    }
#ifdef Q_OS_WIN
    QVERIFY2(counts.listings == 1 && counts.lookups == 1, counts.text());
    QVERIFY2(counts.opens == projects && counts.reads == projects, counts.text());
#else
    QVERIFY2(counts.total() <= 8 * projects, counts.text());
#endif
}

void TestFolderCalls::longPathsAreEvaluatedAsBefore_data()
{
    QTest::addColumn<int>("folderLength"); // of the whole folder path
    QTest::addColumn<int>("listings"); // on Windows

    // The project file's path is 41 characters longer than its folder's.
    QTest::newRow("a listed folder, the project file past MAX_PATH") << 240 << 1;
    QTest::newRow("a folder past MAX_PATH, looked up as before") << 300 << 0;
}

// Folders and files past the old path limit give the answers they gave.
void TestFolderCalls::longPathsAreEvaluatedAsBefore()
{
    QFETCH(int, folderLength);
    QFETCH(int, listings);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    QString relative;
    qsizetype left = folderLength - dir.path().size() - 1;
    QVERIFY(left > 0);
    while (left > 0) {
        const qsizetype part = left > 51 ? 50 : left;
        relative += QString(part, u'd');
        left -= part;
        if (left > 0) {
            relative += u'/';
            --left;
        }
    }
    QCOMPARE(tree.path(relative).size(), folderLength);
    const QString name = QStringLiteral("P") + QString(35, u'x');
    for (const char *source : {"modA.bas", "modB.bas"})
        tree.write(relative + u'/' + QLatin1String(source), {QStringLiteral("x")}, ProjectTree::base());
    tree.write(relative + QStringLiteral("/ModC.bas"), {QStringLiteral("x")}, ProjectTree::base() + 20);
    tree.write(relative + u'/' + name + QStringLiteral(".exe"), {QStringLiteral("exe")}, ProjectTree::base() + 10);
    const QString key = keyOf(tree.write(relative + u'/' + name + QStringLiteral(".vbp"),
                                         {QStringLiteral("Type=Exe"), QStringLiteral("Module=A; modA.bas"),
                                          QStringLiteral("Module=B; MODB.BAS"), QStringLiteral("Module=C; modc.bas"),
                                          QStringLiteral("ExeName32=\"%1.exe\"").arg(name)},
                                         ProjectTree::base() - 60));
    QVERIFY(key.size() > 260);

    FileSystemCache cache;
    CountedCalls counted;
    const ProjectStatus status = evaluateProject(cache, key);
    const CallCounts counts = CountedCalls::counts();
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.exeTime, at(15, 10));
    QVERIFY(status.needsCompile());
    QCOMPARE(status.reason.time, ProjectTree::base() + 20);
    QCOMPARE(status.reason.name, QStringLiteral("modc.bas"));
#ifdef Q_OS_WIN
    QVERIFY2(counts.listings == listings, counts.text());
#else
    Q_UNUSED(listings);
    QVERIFY2(counts.total() <= 12, counts.text());
#endif
}

namespace {
bool makeLink(const QString &target, const QString &link)
{
#ifdef Q_OS_WIN
    // Without the developer mode Windows refuses links to those who are
    // not administrators; the test is then skipped.
    const std::wstring from = QDir::toNativeSeparators(link).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    return CreateSymbolicLinkW(from.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
#else
    return QFile::link(target, link);
#endif
}
} // namespace

// A source that is a link: its entry in the listing tells of the link, made
// now; the lookup, as before, follows it to its older target.
void TestFolderCalls::linkedSourceGivesItsTargetsTime()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const QString target = tree.write(QStringLiteral("Other/target.bas"), {QStringLiteral("x")}, ProjectTree::base());
    const QString key = keyOf(writeProject(tree, 2, false, true, {QStringLiteral("Module=L; modLink.bas")}));
    if (!makeLink(target, tree.path(QStringLiteral("App/modLink.bas"))))
        QSKIP("no links can be made here");
    // Wine's links are not followed by a lookup: whatever the lookup
    // answers, the pass answers.
    const std::optional<qint64> byPath = fs::fileTime(tree.path(QStringLiteral("App/modLink.bas")));
#ifndef Q_OS_WIN
    QVERIFY(byPath);
    QCOMPARE(*byPath, ProjectTree::base());
#endif

    FileSystemCache cache;
    const ProjectStatus status = evaluateProject(cache, key);
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
    QCOMPARE(status.needsCompile(), byPath && *byPath > ProjectTree::base() + 10);
    FileSystemCache::InFolder here(cache, QFileInfo(key).path());
    const FileSystemCache::Stamp stamp = here.stamp(u"modLink.bas");
    QCOMPARE(stamp.found, byPath.has_value());
    QCOMPARE(stamp.time, byPath.value_or(0));
}

void TestFolderCalls::folderThatIsNotThere_data()
{
    QTest::addColumn<QString>("project"); // below the root
    QTest::addColumn<QString>("file"); // written first, below the root; empty for none

    QTest::newRow("no such folder") << "Gone/App.vbp"
                                    << "";
    QTest::newRow("a file where the folder would be") << "App.txt/App.vbp"
                                                      << "App.txt";
    QTest::newRow("the folder there, no project file") << "App/App.vbp"
                                                       << "App/frmMain.frm";
}

void TestFolderCalls::folderThatIsNotThere()
{
    QFETCH(QString, project);
    QFETCH(QString, file);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    if (!file.isEmpty())
        tree.write(file, {QStringLiteral("x")});

    FileSystemCache cache;
    CountedCalls counted;
    const ProjectStatus status = evaluateProject(cache, keyOf(tree.path(project)));
    const CallCounts counts = CountedCalls::counts();
    QCOMPARE(status.outcome, ProjectStatus::Outcome::Missing);
    QCOMPARE(status.icon, EntryIcon::Missing);
    // Missing is not unreadable: the rule's marks, and no line of its own.
    QVERIFY(status.unreadableFolder.isEmpty());
    FileSystemCache::InFolder here(cache, QFileInfo(tree.path(project)).path());
    here.stamp(u"App.vbp");
    QVERIFY(!here.unreadable());
#ifdef Q_OS_WIN
    QVERIFY2(counts.total() <= 3, counts.text());
#else
    // Where letter case is told apart, the parent is also listed once, for
    // the folder in another case.
    QVERIFY2(counts.total() <= 6, counts.text());
#endif
}

// Which failures of a listing say that nothing is there (the rule's marks
// for missing files) and which that a folder could not be read (a line of
// its own). A folder that cannot be read is not to be made under Wine,
// whose tests run as root: the system's errors are told apart here.
void TestFolderCalls::listingErrorsTellMissingFromUnreadable_data()
{
    QTest::addColumn<quint32>("error");
    QTest::addColumn<bool>("missing");

#ifdef Q_OS_WIN
    QTest::newRow("no such file") << quint32(ERROR_FILE_NOT_FOUND) << true;
    QTest::newRow("no such folder") << quint32(ERROR_PATH_NOT_FOUND) << true;
    QTest::newRow("a file in the folder's place") << quint32(ERROR_INVALID_NAME) << true;
    QTest::newRow("no such drive") << quint32(ERROR_INVALID_DRIVE) << true;
    QTest::newRow("access denied") << quint32(ERROR_ACCESS_DENIED) << false;
    QTest::newRow("no such server") << quint32(ERROR_BAD_NETPATH) << false;
    QTest::newRow("the share went away") << quint32(ERROR_NETNAME_DELETED) << false;
    QTest::newRow("the network is down") << quint32(ERROR_UNEXP_NET_ERR) << false;
    QTest::newRow("no such share") << quint32(ERROR_BAD_NET_NAME) << false;
    QTest::newRow("a broken disk") << quint32(ERROR_CRC) << false;
#endif
}

void TestFolderCalls::listingErrorsTellMissingFromUnreadable()
{
#ifndef Q_OS_WIN
    QSKIP("the errors are those of Windows");
#else
    QFETCH(quint32, error);
    QFETCH(bool, missing);
    QCOMPARE(folder_calls::isMissingError(error), missing);
#endif
}

QTEST_GUILESS_MAIN(TestFolderCalls)
#include "tst_foldercalls.moc"

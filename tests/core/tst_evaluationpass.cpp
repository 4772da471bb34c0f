// The pass over many projects: the same marks as one by one, each path
// looked up once, folder lookups agreeing with path lookups, and the names
// of a folder every thread asks in kept whole while they ask.
#include "EvaluationTree.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

class TestEvaluationPass : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void evaluatingManyAtOnceMatchesOneByOne();
    void passLooksUpEachPathOnce();
    void folderLookupsAgreeWithPathLookups_data();
    void folderLookupsAgreeWithPathLookups();
    void notesFromAnyThreadComeInListOrder();
    void aStoppedPassBeginsNoMoreItems();
    void threadsFollowTheProcessorsAllowed();
    void manyThreadsAskInOneLargeFolder();
};

void TestEvaluationPass::cleanup()
{
    TextCodec::configure(QString());
}

void TestEvaluationPass::evaluatingManyAtOnceMatchesOneByOne()
{
    // Enough entries for several threads: current, stale through a source,
    // without an executable, and missing, interleaved.
    QTemporaryDir dir;
    ProjectTree tree(dir.path());
    const qint64 t = ProjectTree::base();
    ProjectListModel list;
    for (int i = 0; i < 400; ++i) {
        const QString name = QStringLiteral("P%1").arg(i);
        QString key = tree.path(name + u'/' + name + QStringLiteral(".vbp"));
        switch (i % 4) {
        case 0:
            key = tree.project(name, t);
            tree.executable(name, t + 3600);
            break;
        case 1:
            key = tree.project(name, t);
            tree.executable(name, t + 3600);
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

    const QString folder = evaluateRows(list, 0, list.count() - 1).lastFolder;
    QCOMPARE(folder, tree.path(QStringLiteral("P398")));
    for (int row = 0; row < list.count(); ++row) {
        ProjectEntry one;
        one.key = list.entryAt(row).key;
        one.subItem(ExecutableTime) = QStringLiteral("2001/01/01 00:00:00");
        evaluateProject(one.key, one.subItem(ExecutableTime)).applyTo(one);
        QCOMPARE(list.entryAt(row).subItems, one.subItems);
        QCOMPARE(list.entryAt(row).icon, one.icon);
    }
    QCOMPARE(list.entryAt(1).subItem(StatusMark), pinned::kMarked);
    QVERIFY(list.entryAt(0).subItem(StatusMark).isEmpty());
    QCOMPARE(list.entryAt(3).icon, EntryIcon::Missing);
}

// Trees as they come from Windows: the project file names its files in
// another letter case than the disk has them.

void TestEvaluationPass::passLooksUpEachPathOnce()
{
#ifdef Q_OS_WIN
    QSKIP("the counts are those of the case-insensitive lookup through folder listings");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    const int projects = 40;
    tree.write(QStringLiteral("bas/WINDOWS_API.bas"), {QStringLiteral("x")}, ProjectTree::base());
    QStringList keys;
    for (int i = 0; i < projects; ++i) {
        const QString name = QStringLiteral("P%1").arg(i);
        tree.write(name + QStringLiteral("/frmMain.frm"), {QStringLiteral("x")}, ProjectTree::base());
        tree.write(QStringLiteral("bin/") + name + QStringLiteral(".exe"), {QStringLiteral("x")},
                   ProjectTree::base() + 10);
        keys += tree.write(name + u'/' + name + QStringLiteral(".vbp"),
                           {QStringLiteral("Type=Exe"), QStringLiteral("Form=frmMain.frm"),
                            QStringLiteral("Module=WINDOWS_API; ..\\BAS\\WINDOWS_API.bas"),
                            QStringLiteral("Module=WINDOWS_API; ..\\BAS\\WINDOWS_API.bas"), // repeated
                            QStringLiteral("MajorVer=1"), QStringLiteral("ExeName32=\"%1.exe\"").arg(name),
                            QStringLiteral("Path32=\"..\\BIN\"")},
                           ProjectTree::base());
    }

    FileSystemCache cache;
    for (const QString &key : keys)
        QVERIFY(!evaluateProject(cache, key).needsCompile());
    // Per project its file, its executable, one form and one failing value;
    // the shared module, bin and bas once for all.
    QVERIFY2(cache.statCalls() <= 4 * projects + 8, qPrintable(QString::number(cache.statCalls())));
    // The tree's folders: the root, bin, bas and one per project.
    QVERIFY2(cache.folderListings() <= projects + 3, qPrintable(QString::number(cache.folderListings())));

    const int stats = cache.statCalls();
    const int listings = cache.folderListings();
    for (const QString &key : keys)
        evaluateProject(cache, key);
    QCOMPARE(cache.statCalls(), stats);
    QCOMPARE(cache.folderListings(), listings);
}

// The names beside a project are looked up through its open folder, other
// paths by their whole path: both ways must give one answer, from one entry.

void TestEvaluationPass::folderLookupsAgreeWithPathLookups_data()
{
    QTest::addColumn<QString>("folder"); // as asked for
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected"); // the file as the disk spells it; empty when not found

    QTest::newRow("as written") << "P"
                                << "frmMain.frm" << QStringList {"P/frmMain.frm"} << "P/frmMain.frm";
    QTest::newRow("in another case") << "P"
                                     << "FRMMAIN.FRM" << QStringList {"P/frmMain.frm"} << "P/frmMain.frm";
    QTest::newRow("Unicode letters fold") << "P"
                                          << "ÉCRAN.frm" << QStringList {"P/écran.frm"} << "P/écran.frm";
    QTest::newRow("missing") << "P"
                             << "Exe" << QStringList {"P/frmMain.frm"} << "";
    QTest::newRow("a folder in its place") << "P"
                                           << "Sub" << QStringList {"P/Sub/x.bas"} << "";
    QTest::newRow("folder in another case") << "p"
                                            << "frmmain.frm" << QStringList {"P/frmMain.frm"} << "P/frmMain.frm";
#ifndef Q_OS_WIN // names that differ only in case cannot stand side by side there
    QTest::newRow("exact spelling wins") << "P"
                                         << "util.bas" << QStringList {"P/util.bas", "P/UTIL.bas"} << "P/util.bas";
    QTest::newRow("of two others the first in code-point order")
        << "P"
        << "Util.bas" << QStringList {"P/util.bas", "P/UTIL.bas"} << "P/UTIL.bas";
    QTest::newRow("three dots are a name") << "P"
                                           << "..." << QStringList {"P/..."} << "P/...";
#endif
}

void TestEvaluationPass::folderLookupsAgreeWithPathLookups()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    for (int i = 0; i < files.size(); ++i)
        tree.write(files[i], {files[i]}, ProjectTree::base() + i);
    const QString folderPath = tree.path(folder);
    const QString path = folderPath + u'/' + name;

    FileSystemCache byPath;
    const FileSystemCache::File alone = byPath.file(path);
    QCOMPARE(alone.found, !expected.isEmpty());
    // Windows finds a path without regard to case and gives it back as
    // asked for; elsewhere the file system's spelling is found. A folder's
    // listing spells its names as the disk does on both.
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity spelling = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity spelling = Qt::CaseSensitive;
#endif
    if (alone.found)
        QCOMPARE(QFileInfo(alone.path)
                     .canonicalFilePath()
                     .compare(QFileInfo(tree.path(expected)).canonicalFilePath(), spelling),
                 0);

    // Through the folder first, then by path: the second way asks nothing.
    FileSystemCache cache;
    FileSystemCache::InFolder here(cache, folderPath);
    const FileSystemCache::File viaFolder = here.file(name);
    if (here.takes(name)) {
        const FileSystemCache::Stamp stamp = here.stamp(name);
        QCOMPARE(stamp.found, alone.found);
        QCOMPARE(stamp.time, alone.time);
    }
    const int calls = cache.statCalls();
    const FileSystemCache::File viaPath = cache.file(path);
    QCOMPARE(cache.statCalls(), calls);
    for (const FileSystemCache::File &f : {viaFolder, viaPath}) {
        QCOMPARE(f.found, alone.found);
        QCOMPARE(f.time, alone.time);
        QCOMPARE(f.path.compare(alone.path, spelling), 0);
        if (f.found)
            QCOMPARE(QFileInfo(f.path).fileName(), QFileInfo(expected).fileName());
    }

    // Reading it, as a project file is read, finds the same file.
    FileSystemCache reading;
    FileSystemCache::InFolder there(reading, folderPath);
    FileSystemCache::File read;
    const std::optional<QByteArray> bytes = there.read(name, 1024, read);
    QCOMPARE(read.found, alone.found);
    QCOMPARE(read.path.compare(alone.path, spelling), 0);
    QCOMPARE(bytes.has_value(), alone.found);
    if (bytes)
        QCOMPARE(QString::fromUtf8(*bytes).trimmed(), files[files.indexOf(expected)]);
}

// Results arrive on many threads in no set order; what the pass reports
// beyond them (undecodable files, folders that could not be read) is told in
// list order, each folder once, and no more than the pass keeps.

void TestEvaluationPass::notesFromAnyThreadComeInListOrder()
{
    const qsizetype count = 3 * PassResult::kUndecodedKept;
    const auto statusOf = [](qsizetype i) {
        ProjectStatus status;
        if (i % 3 == 0)
            status.undecoded = UndecodedFile {QStringLiteral("/p/%1.vbp").arg(i), TextCodec::legacyEncoding()};
        // Two neighbours share a folder, and one folder comes back much later.
        if (i % 3 == 1)
            status.unreadableFolder = QStringLiteral("/share/F%1").arg(i / 6);
        if (i == count - 2)
            status.unreadableFolder = QStringLiteral("/share/F0");
        return status;
    };
    PassNotes notes;
    std::atomic<qsizetype> next {0};
    std::vector<std::thread> pool;
    pool.reserve(8);
    for (int t = 0; t < 8; ++t) {
        pool.emplace_back([&] {
            // From the back, so that the later items come in first.
            for (qsizetype n = next++; n < count; n = next++)
                notes.note(count - 1 - n, statusOf(count - 1 - n));
        });
    }
    for (std::thread &thread : pool)
        thread.join();

    const PassResult result = notes.result();
    QCOMPARE(result.undecoded.size(), PassResult::kUndecodedKept);
    for (qsizetype i = 0; i < result.undecoded.size(); ++i)
        QCOMPARE(result.undecoded[i].path, QStringLiteral("/p/%1.vbp").arg(3 * i));
    QStringList folders;
    for (qsizetype i = 0; i < count / 6; ++i)
        folders << QStringLiteral("/share/F%1").arg(i);
    QCOMPARE(result.unreadableFolders, folders);
    QCOMPARE(result.moreUnreadableFolders, qsizetype(0));
}

void TestEvaluationPass::aStoppedPassBeginsNoMoreItems()
{
    QTemporaryDir dir;
    ProjectTree tree(dir.path());
    std::vector<PassItem> items;
    items.reserve(1000);
    for (int i = 0; i < 1000; ++i)
        items.push_back(PassItem {tree.path(QStringLiteral("P%1/P%1.vbp").arg(i)), QString()});
    std::atomic<bool> stop {false};
    std::atomic<int> done {0};
    std::atomic<int> found {0};
    std::mutex mutex;
    std::vector<qsizetype> seen;
    evaluateItems(
        items, EvaluationOptions(),
        [&](qsizetype index, ProjectStatus &&status) {
            if (status.outcome != ProjectStatus::Outcome::Missing)
                ++found;
            {
                const std::lock_guard lock(mutex);
                seen.push_back(index);
            }
            if (++done == 10)
                stop = true;
        },
        &stop);
    // Those begun before the stop are finished: at most one more per thread.
    QVERIFY2(done >= 10 && done < 10 + passThreads(qsizetype(items.size())), qPrintable(QString::number(done)));
    QCOMPARE(found.load(), 0);
    std::sort(seen.begin(), seen.end());
    QVERIFY(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
}

void TestEvaluationPass::threadsFollowTheProcessorsAllowed()
{
    QCOMPARE(passThreads(0), 1);
    QCOMPARE(passThreads(1), 1);
    QVERIFY(passThreads(100000) >= 1);
#ifdef Q_OS_LINUX
    // Pinned to one processor (as taskset does), a pass starts one thread.
    cpu_set_t before;
    QCOMPARE(sched_getaffinity(0, sizeof before, &before), 0);
    const auto restore = qScopeGuard([&] { sched_setaffinity(0, sizeof before, &before); });
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    QCOMPARE(passThreads(100000), 1);
    if (CPU_COUNT(&before) >= 2) {
        int second = first + 1;
        while (!CPU_ISSET(second, &before))
            ++second;
        CPU_SET(second, &one);
        QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
        QCOMPARE(passThreads(100000), 2);
    }
#endif
}

void TestEvaluationPass::manyThreadsAskInOneLargeFolder()
{
    // The shared output folder of a large list: more names than one lock
    // holds before they are spread, asked for by all threads at once, as
    // written, in another letter case, and missing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectTree tree(dir.path());
    constexpr int kNames = 700;
    const qint64 base = ProjectTree::base();
    for (int i = 0; i < kNames; ++i)
        tree.write(QStringLiteral("bin/App%1.exe").arg(i), {QStringLiteral("x")}, base + i);
    const auto asked = [&](int i) {
        switch (i % 3) {
        case 0:
            return tree.path(QStringLiteral("bin/App%1.exe").arg(i / 3));
        case 1:
            return tree.path(QStringLiteral("BIN/app%1.EXE").arg(i / 3));
        default:
            return tree.path(QStringLiteral("bin/Gone%1.exe").arg(i / 3));
        }
    };
    constexpr int kAsked = 3 * kNames;
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity spelling = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity spelling = Qt::CaseSensitive;
#endif

    FileSystemCache cache(FileSystemCache::Sharing::Threads);
    constexpr int kThreads = 15;
    std::vector<int> wrong(kThreads, 0);
    const auto askAll = [&](int t) {
        for (int n = 0; n < kAsked; ++n) {
            // Every thread in an order of its own, so that they meet on names
            // and while the names are spread.
            const int i = (n * 7 + t * 97) % kAsked;
            const FileSystemCache::File f = cache.file(asked(i));
            const bool there = i % 3 != 2;
            const QString path = tree.path(QStringLiteral("bin/App%1.exe").arg(i / 3));
            if (f.found != there
                || (there
                    && (f.time != base + i / 3 || QDir::fromNativeSeparators(f.path).compare(path, spelling) != 0)))
                ++wrong[size_t(t)];
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back(askAll, t);
    for (std::thread &thread : pool)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        QCOMPARE(wrong[size_t(t)], 0);

    // Every answer was kept: asked again, nothing is looked up.
    const int calls = cache.statCalls();
    const int listings = cache.folderListings();
    for (int t = 0; t < 3; ++t)
        askAll(t);
    QCOMPARE(wrong[0] + wrong[1] + wrong[2], 0);
    QCOMPARE(cache.statCalls(), calls);
    QCOMPARE(cache.folderListings(), listings);
}

QTEST_GUILESS_MAIN(TestEvaluationPass)
#include "tst_evaluationpass.moc"

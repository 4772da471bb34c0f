// The parts of --status in the process: texts put from many threads in any
// order come out in the items' order, one write at a time, as soon as the
// items before them are there; folders a pass could not read are told on
// stderr, one line each.
#include "cli/ListArgument.h"
#include "cli/OrderedOutput.h"
#include "evaluation/EvaluationPass.h"
#include "text/Messages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <vector>

using vbfleet::cli::OrderedOutput;

class TestStatusOutput : public QObject {
    Q_OBJECT

private slots:
    void manyThreadsInAnyOrder_data();
    void manyThreadsInAnyOrder();
    void aCompletePrefixIsWrittenAtOnce();
    void anItemNeverPutHoldsBackTheRest();
    void aPutDoesNotWaitForAnotherThreadsWrite();
    void unreadableFoldersAreToldOnePerLine();
};

namespace {
QString textOf(qsizetype index)
{
    return QStringLiteral("%1\tline\n").arg(index);
}
} // namespace

void TestStatusOutput::manyThreadsInAnyOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QString>("order");
    QTest::newRow("empty") << 0 << 4 << 64 << "shuffled";
    QTest::newRow("one") << 1 << 1 << 64 << "shuffled";
    QTest::newRow("backwards, one thread") << 300 << 1 << 16 << "backwards";
    QTest::newRow("shuffled, many threads, small pieces") << 5000 << 8 << 1 << "shuffled";
    QTest::newRow("shuffled, many threads, large pieces") << 5000 << 8 << 4096 << "shuffled";
    QTest::newRow("in order, all cores of a large machine") << 20000 << 15 << 64 << "in order";
    QTest::newRow("backwards, many threads") << 5000 << 8 << 100 << "backwards";
}

void TestStatusOutput::manyThreadsInAnyOrder()
{
    QFETCH(int, count);
    QFETCH(int, threads);
    QFETCH(int, piece);
    QFETCH(QString, order);

    std::vector<qsizetype> indexes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        indexes[size_t(i)] = order == u"backwards" ? count - 1 - i : i;
    if (order == u"shuffled")
        std::shuffle(indexes.begin(), indexes.end(), std::mt19937(19));

    QString out;
    int writes = 0;
    std::atomic<int> writing {0};
    bool overlapped = false;
    bool emptyWrite = false;
    OrderedOutput output(
        count,
        [&](const QString &text) {
            if (writing.fetch_add(1) != 0)
                overlapped = true;
            emptyWrite = emptyWrite || text.isEmpty();
            out += text;
            ++writes;
            writing.fetch_sub(1);
        },
        piece);
    std::atomic<size_t> next {0};
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (size_t i = next++; i < indexes.size(); i = next++)
                output.put(indexes[i], textOf(indexes[i]));
        });
    }
    for (std::thread &thread : pool)
        thread.join();
    output.finish();

    QString expected;
    for (int i = 0; i < count; ++i)
        expected += textOf(i);
    QCOMPARE(out, expected);
    QCOMPARE(output.written(), qsizetype(count));
    QVERIFY(!overlapped);
    QVERIFY(!emptyWrite);
    if (count == 0)
        QCOMPARE(writes, 0);
}

void TestStatusOutput::aCompletePrefixIsWrittenAtOnce()
{
    QString out;
    OrderedOutput output(
        4, [&](const QString &text) { out += text; }, 1);
    output.put(2, textOf(2));
    output.put(1, textOf(1));
    QCOMPARE(out, QString()); // item 0 is not there yet
    output.put(0, textOf(0));
    // 0 brings the two that waited for it with it, before anything finishes.
    QCOMPARE(out, textOf(0) + textOf(1) + textOf(2));
    output.put(1, QStringLiteral("again\n")); // an index is taken once
    output.put(3, textOf(3));
    QCOMPARE(out, textOf(0) + textOf(1) + textOf(2) + textOf(3));
    output.finish();
    QCOMPARE(out, textOf(0) + textOf(1) + textOf(2) + textOf(3));
}

void TestStatusOutput::anItemNeverPutHoldsBackTheRest()
{
    // A stopped pass: the items after the one never done are not written,
    // whatever their threads did.
    QString out;
    OrderedOutput output(5, [&](const QString &text) { out += text; });
    output.put(0, textOf(0));
    output.put(1, textOf(1));
    output.put(3, textOf(3));
    output.put(4, textOf(4));
    output.finish();
    QCOMPARE(out, textOf(0) + textOf(1));
    QCOMPARE(output.written(), qsizetype(2));
}

void TestStatusOutput::aPutDoesNotWaitForAnotherThreadsWrite()
{
    // The thread that writes may be slow (a pipe that is full): a thread
    // that completes the next piece meanwhile leaves it to that one and goes
    // on with its own work.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    QString out;
    std::vector<std::thread::id> writers;
    OrderedOutput output(
        3,
        [&](const QString &text) {
            if (writers.empty()) {
                started.set_value();
                released.wait();
            }
            writers.push_back(std::this_thread::get_id());
            out += text;
        },
        1);
    std::thread first([&] { output.put(0, textOf(0)); });
    started.get_future().wait();
    auto second = std::async(std::launch::async, [&] { output.put(1, textOf(1)); });
    const bool returned = second.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    release.set_value();
    first.join();
    second.wait();
    QVERIFY2(returned, "put waited for the write of another thread");
    output.put(2, textOf(2));
    output.finish();
    QCOMPARE(out, textOf(0) + textOf(1) + textOf(2));
    // Item 1 was written by the thread that was writing already.
    QCOMPARE(writers.size(), size_t(3));
    QCOMPARE(writers[1], writers[0]);
}

namespace {
// What fn writes to stderr, from the file descriptor on.
QByteArray stderrOf(const std::function<void()> &fn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("err.txt"));
    std::fflush(stderr);
#ifdef Q_OS_WIN
    const int saved = _dup(_fileno(stderr));
    FILE *to = std::fopen(QFile::encodeName(file).constData(), "wb");
    _dup2(_fileno(to), _fileno(stderr));
    fn();
    std::fflush(stderr);
    _dup2(saved, _fileno(stderr));
    _close(saved);
#else
    const int saved = ::dup(::fileno(stderr));
    FILE *to = std::fopen(QFile::encodeName(file).constData(), "wb");
    ::dup2(::fileno(to), ::fileno(stderr));
    fn();
    std::fflush(stderr);
    ::dup2(saved, ::fileno(stderr));
    ::close(saved);
#endif
    std::fclose(to);
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}
} // namespace

void TestStatusOutput::unreadableFoldersAreToldOnePerLine()
{
    // As a pass reports them: two folders, and more than the pass kept.
    vbfleet::PassResult pass;
    pass.unreadableFolders = {QStringLiteral("/share/A"), QStringLiteral("/share/B")};
    pass.moreUnreadableFolders = 3;
    const QByteArray expected = "vbfleet: " + vbfleet::msg::folderUnreadable(QStringLiteral("/share/A")).toUtf8() + '\n'
        + "vbfleet: " + vbfleet::msg::folderUnreadable(QStringLiteral("/share/B"), 3).toUtf8() + '\n';
    QCOMPARE(stderrOf([&] { vbfleet::cli::sayUnreadableFolders(pass); }), expected);
    QCOMPARE(stderrOf([] { vbfleet::cli::sayUnreadableFolders(vbfleet::PassResult()); }), QByteArray());
}

QTEST_GUILESS_MAIN(TestStatusOutput)
#include "tst_statusoutput.moc"

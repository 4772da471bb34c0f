// Texts put from many threads in any order come out in the items' order, one
// write at a time, as soon as the items before them are there.
#include "cli/OrderedOutput.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

using vbfleet::cli::OrderedOutput;

class TestOrderedOutput : public QObject {
    Q_OBJECT

private slots:
    void manyThreadsInAnyOrder_data();
    void manyThreadsInAnyOrder();
    void aCompletePrefixIsWrittenAtOnce();
    void anItemNeverPutHoldsBackTheRest();
};

namespace {
QString textOf(qsizetype index)
{
    return QStringLiteral("%1\tline\n").arg(index);
}
} // namespace

void TestOrderedOutput::manyThreadsInAnyOrder_data()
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
    QTest::newRow("backwards, many threads") << 5000 << 8 << 100 << "backwards";
}

void TestOrderedOutput::manyThreadsInAnyOrder()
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

void TestOrderedOutput::aCompletePrefixIsWrittenAtOnce()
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

void TestOrderedOutput::anItemNeverPutHoldsBackTheRest()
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

QTEST_GUILESS_MAIN(TestOrderedOutput)
#include "tst_orderedoutput.moc"

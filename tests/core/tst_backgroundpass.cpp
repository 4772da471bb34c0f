// The pass off the user-interface thread: every result comes back once, in
// batches, a stop is at once even when the file system does not answer, and
// a new start drops what the earlier pass finds.
#include "PassGate.h"
#include "PinnedTexts.h"
#include "ProjectTree.h"

#include "evaluation/BackgroundPass.h"
#include "evaluation/EvaluationPass.h"
#include "text/CodePage.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace vbfleet;

namespace {

// Projects as they come from a Windows machine: every third names its
// shared module through "..\" in another letter case than the disk has;
// even ones are built after their sources, odd ones never were.
struct Tree {
    QTemporaryDir dir;
    ProjectTree tree {dir.path()};
    std::vector<PassItem> items;

    explicit Tree(int count, const QString &prefix = QStringLiteral("P"))
    {
        tree.write(QStringLiteral("Shared/modCommon.bas"), {QStringLiteral("x")});
        for (int i = 0; i < count; ++i) {
            const QString name = prefix + QString::number(i);
            const QStringList extra = i % 3 == 0
                ? QStringList {QStringLiteral("Module=Common; ..\\SHARED\\MODCOMMON.BAS")}
                : QStringList {};
            const QString file = tree.project(name, ProjectTree::base(), extra);
            if (i % 2 == 0)
                tree.executable(name, ProjectTree::base() + 3600);
            items.push_back(PassItem {file, QString()});
        }
    }
    bool marked(int i) const { return i % 2 != 0; }
};

// What a pass handed on, by item.
struct Seen {
    std::map<qsizetype, ProjectStatus> statuses;
    int batches = 0;
    int repeated = 0;

    void connectTo(BackgroundPass &pass)
    {
        QObject::connect(&pass, &BackgroundPass::statusesKnown, &pass, [this](const std::vector<KnownStatus> &batch) {
            ++batches;
            for (const KnownStatus &known : batch) {
                if (!statuses.emplace(known.index, known.status).second)
                    ++repeated;
            }
        });
    }
};

} // namespace

class TestBackgroundPass : public QObject {
    Q_OBJECT

private slots:
    void everyItemComesBackOnceWithItsMarks_data();
    void everyItemComesBackOnceWithItsMarks();
    void slowFileSystemGivesBatchesNotOneSignalPerItem();
    void stopLeavesTheRestUnevaluated();
    void stopAndDestructionDoNotWaitForAHungCall();
    void newStartDropsTheEarlierPass();
    void passTellsUndecodedFilesAndUnreadableFolders();
    void emptyPassEnds();
};

void TestBackgroundPass::everyItemComesBackOnceWithItsMarks_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one thread") << 5;
    // Enough for several workers.
    QTest::newRow("several threads") << 400;
}

void TestBackgroundPass::everyItemComesBackOnceWithItsMarks()
{
    QFETCH(int, count);
    const Tree t(count);
    BackgroundPass pass;
    Seen seen;
    seen.connectTo(pass);
    QSignalSpy ended(&pass, &BackgroundPass::ended);
    pass.start(t.items, EvaluationOptions());
    QVERIFY(pass.isRunning());
    QCOMPARE(pass.total(), count);
    QVERIFY(ended.wait(30000));

    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toBool(), false);
    QVERIFY(!pass.isRunning());
    QCOMPARE(seen.repeated, 0);
    QCOMPARE(qsizetype(seen.statuses.size()), qsizetype(count));
    QCOMPARE(pass.doneCount(), count);
    for (const auto &[index, status] : seen.statuses) {
        QCOMPARE(status.outcome, ProjectStatus::Outcome::Evaluated);
        // The result is the item's own: its folder and its mark.
        QCOMPARE(status.folder, QFileInfo(t.items[size_t(index)].file).absolutePath());
        QCOMPARE(status.needsCompile(), t.marked(int(index)));
    }
    QVERIFY(pass.result().undecoded.isEmpty() && pass.result().unreadableFolders.isEmpty());
}

void TestBackgroundPass::slowFileSystemGivesBatchesNotOneSignalPerItem()
{
    const Tree t(60);
    PassGate gate;
    gate.setDelay(1);
    BackgroundPass pass;
    Seen seen;
    seen.connectTo(pass);
    QSignalSpy ended(&pass, &BackgroundPass::ended);
    pass.start(t.items, EvaluationOptions());
    // Results show while the pass goes on, not only at its end.
    QTRY_VERIFY_WITH_TIMEOUT(!seen.statuses.empty(), 30000);
    QVERIFY(ended.isEmpty());
    QVERIFY(ended.wait(60000));
    QCOMPARE(qsizetype(seen.statuses.size()), qsizetype(60));
    QVERIFY2(seen.batches < 60, qPrintable(QString::number(seen.batches)));
}

void TestBackgroundPass::stopLeavesTheRestUnevaluated()
{
    const Tree t(300);
    PassGate gate;
    BackgroundPass pass;
    Seen seen;
    seen.connectTo(pass);
    QSignalSpy ended(&pass, &BackgroundPass::ended);
    gate.close();
    pass.start(t.items, EvaluationOptions());
    QTRY_VERIFY(gate.held() > 0);

    pass.stop();
    // Told at once, not when the workers come back.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toBool(), true);
    QVERIFY(!pass.isRunning());
    gate.open();
    // What the workers in hand finish after the stop is dropped, and no
    // further item is begun.
    QTest::qWait(200);
    QVERIFY(seen.statuses.empty());
    QCOMPARE(ended.count(), 1);
    QVERIFY(pass.doneCount() < pass.total());
}

void TestBackgroundPass::stopAndDestructionDoNotWaitForAHungCall()
{
    const Tree t(2);
    PassGate gate;
    gate.close();
    auto pass = std::make_unique<BackgroundPass>();
    QSignalSpy ended(pass.get(), &BackgroundPass::ended);
    pass->start(t.items, EvaluationOptions());
    QTRY_COMPARE(gate.held(), 1);
    // The worker is still held in the call when stop() has returned.
    pass->stop();
    QCOMPARE(gate.held(), 1);
    QCOMPARE(ended.count(), 1);

    // A pass that is destroyed while its worker hangs lets it finish alone.
    pass->start(t.items, EvaluationOptions());
    QTRY_COMPARE(gate.held(), 2);
    pass.reset();
    QCOMPARE(gate.held(), 2);
    gate.open();
    QTRY_COMPARE(gate.held(), 0);
}

void TestBackgroundPass::newStartDropsTheEarlierPass()
{
    const Tree first(3, QStringLiteral("Old"));
    const Tree second(4, QStringLiteral("New"));
    PassGate gate;
    BackgroundPass pass;
    Seen seen;
    seen.connectTo(pass);
    QSignalSpy ended(&pass, &BackgroundPass::ended);
    gate.close();
    pass.start(first.items, EvaluationOptions());
    QTRY_COMPARE(gate.held(), 1);

    gate.open();
    pass.start(second.items, EvaluationOptions());
    QCOMPARE(pass.total(), 4);
    QVERIFY(ended.wait(30000));
    // The earlier pass ended without a word; only the second one's items came.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toBool(), false);
    QCOMPARE(qsizetype(seen.statuses.size()), qsizetype(4));
    for (const auto &[index, status] : seen.statuses)
        QCOMPARE(status.folder, QFileInfo(second.items[size_t(index)].file).absolutePath());
    QTest::qWait(100);
    QCOMPARE(ended.count(), 1);
}

void TestBackgroundPass::passTellsUndecodedFilesAndUnreadableFolders()
{
    Tree t(3);
    // A form name that CP932 has no character for.
    t.items.push_back(PassItem {
        t.tree.writeBytes(QStringLiteral("Bad/Bad.vbp"), "Type=Exe\r\nForm=\xEB\x40.frm\r\nExeName32=\"Bad.exe\"\r\n"),
        QString()});
    BackgroundPass pass;
    // A share that went away under two of the projects, as the engine tells it.
    const QString gone = t.tree.path(QStringLiteral("P1"));
    pass.setEvaluator([gone](const std::vector<PassItem> &items, const EvaluationOptions &options,
                             const std::function<void(qsizetype, ProjectStatus &&)> &done,
                             const std::atomic<bool> *stop) {
        evaluateItems(
            items, options,
            [&](qsizetype index, ProjectStatus &&status) {
                if (index == 1 || index == 2)
                    status.unreadableFolder = gone;
                done(index, std::move(status));
            },
            stop);
    });
    QSignalSpy ended(&pass, &BackgroundPass::ended);
    pass.start(t.items, EvaluationOptions());
    QVERIFY(ended.wait(30000));
    QCOMPARE(pass.result().unreadableFolders, QStringList {gone});
    QCOMPARE(pass.result().undecoded.size(), 1);
    QCOMPARE(pass.result().undecoded.first().path, t.items.back().file);
}

void TestBackgroundPass::emptyPassEnds()
{
    BackgroundPass pass;
    QSignalSpy ended(&pass, &BackgroundPass::ended);
    pass.start({}, EvaluationOptions());
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.first().first().toBool(), false);
    QCOMPARE(pass.total(), 0);
}

QTEST_GUILESS_MAIN(TestBackgroundPass)
#include "tst_backgroundpass.moc"

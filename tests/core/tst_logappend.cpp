// compile.log shared by two runs on a disk that fills up: a write that does
// not fit takes back what got in of it, and nothing of the other run's.
#include "ProjectTree.h"
#include "TinyDisk.h"

#include "compile/CompileLogWriter.h"
#include "services/LockedAppend.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <thread>

using namespace vbfleet;

class TestLogAppend : public QObject {
    Q_OBJECT
private slots:
    void failedWriteTakesBackOnlyItsOwnBytes_data();
    void failedWriteTakesBackOnlyItsOwnBytes();
};

void TestLogAppend::failedWriteTakesBackOnlyItsOwnBytes_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::newRow("one write") << false;
    QTest::newRow("a project's group") << true;
}

// This run has written a line before; the other run holds the lock, and this
// run's next write waits for it. The other run appends its lines and fills
// the disk, then lets go. This run's write gets in only partly: it has to be
// cut back to the end of the other run's lines, which it learns only once it
// holds the lock, not to where its own last write ended.
void TestLogAppend::failedWriteTakesBackOnlyItsOwnBytes()
{
    QFETCH(bool, grouped);

    TinyDisk disk(64 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    ProjectTree tree(disk.path());
    const QString path = tree.writeBytes(QStringLiteral("compile.log"), QByteArray());

    CompileLogWriter writer;
    writer.setFile(path);
    QVERIFY2(writer.writeLine(QStringLiteral("/p/mine.vbp,first")), qPrintable(writer.errorString()));
    const QByteArray mine("/p/mine.vbp,first\r\n");
    QCOMPARE(contentOf(path), mine);

    LockedAppend other;
    QVERIFY2(other.open(path), qPrintable(other.errorString()));

    // Longer than the room left in the log's last page, so part of it fits.
    const QString line = QStringLiteral("/p/mine.vbp,") + QString(20000, u'm');
    std::atomic<bool> done {false};
    bool written = true;
    QString error;
    std::thread run([&] {
        if (grouped)
            writer.beginGroup();
        written = writer.writeLines({line, line});
        error = writer.errorString();
        if (grouped)
            writer.endGroup();
        done = true;
    });
    const auto join = qScopeGuard([&] {
        other.close();
        run.join();
    });

    // While the other run holds the lock, this run neither writes nor cuts.
    QTest::qWait(300);
    QVERIFY(!done);
    QCOMPARE(contentOf(path), mine);

    QByteArray theirs;
    for (int i = 1; i <= 40; ++i)
        theirs += "/p/theirs.vbp,line " + QByteArray::number(i) + "\r\n";
    QCOMPARE(other.append(theirs.constData(), theirs.size()), qint64(theirs.size()));
    QVERIFY(disk.fill() > 0);
    other.close();

    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(contentOf(path), mine + theirs);
}

QTEST_GUILESS_MAIN(TestLogAppend)
#include "tst_logappend.moc"

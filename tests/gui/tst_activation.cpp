// A later start reaches the earlier instance: on every platform, through the
// real lock and socket (or mutex and pipe).
#include "SecondStart.h"

#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <thread>

using namespace vbfleet;

namespace {

QString uniqueName()
{
    return QStringLiteral("vbfleet-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

class TestActivation : public QObject {
    Q_OBJECT

private slots:
    void secondInstanceActivatesFirst();
    void activationBeforeReadyIsDeliveredAtReady();
    void listTravelsWithTheRequest_data();
    void listTravelsWithTheRequest();
    void requestsBeyondTheLimitAreDropped();
};

void TestActivation::secondInstanceActivatesFirst()
{
    const QString name = uniqueName();
    SingleInstance first(name);
    QVERIFY(!first.earlierInstanceRunning());
    first.setReady();
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    QVERIFY(startsAsSecond(name));
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated[0][0].toString(), QStringLiteral("VB Fleet"));

    // Nobody listens under another name.
    SingleInstance unrelated(uniqueName());
    QVERIFY(!unrelated.activateEarlierInstance(QStringLiteral("VB Fleet")));
}

void TestActivation::activationBeforeReadyIsDeliveredAtReady()
{
    const QString name = uniqueName();
    SingleInstance first(name);
    QVERIFY(!first.earlierInstanceRunning());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    // Watch the server's end of the connection: once it has disconnected,
    // the request has been read.
    auto *server = first.findChild<QLocalServer *>();
    QVERIFY(server != nullptr);
    bool served = false;
    connect(server, &QLocalServer::newConnection, this, [&] {
        for (QLocalSocket *socket : server->findChildren<QLocalSocket *>())
            connect(socket, &QLocalSocket::disconnected, this, [&] { served = true; });
    });

    QVERIFY(startsAsSecond(name));
    QTRY_VERIFY(served);
    QCOMPARE(activated.count(), 0);

    first.setReady();
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated[0][0].toString(), QStringLiteral("VB Fleet"));
}

void TestActivation::listTravelsWithTheRequest_data()
{
    QTest::addColumn<QString>("sent"); // below the test's folder, made a file when it ends in ".bset"
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<bool>("delivered");

    QTest::newRow("blanks, Japanese, %, # and a tab-free title")
        << QStringLiteral("Vb Projects/%20 一覧 #1.bset") << true << true;
    QTest::newRow("a group file") << QStringLiteral("Group1.VBG") << true << true;
    QTest::newRow("relative: the sender's folder is not ours") << QStringLiteral("list.bset") << false << false;
    QTest::newRow("no such file") << QStringLiteral("gone.txt") << true << false;
    QTest::newRow("a folder") << QStringLiteral("Vb Projects") << true << false;
}

void TestActivation::listTravelsWithTheRequest()
{
    QFETCH(QString, sent);
    QFETCH(bool, absolute);
    QFETCH(bool, delivered);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Vb Projects")));
    for (const QString &file :
         {QStringLiteral("Vb Projects/%20 一覧 #1.bset"), QStringLiteral("Group1.VBG"), QStringLiteral("list.bset")}) {
        QFile f(QDir(dir.path()).filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString path = absolute ? QDir::toNativeSeparators(QDir(dir.path()).filePath(sent)) : sent;

    const QString name = uniqueName();
    SingleInstance first(name);
    QVERIFY(!first.earlierInstanceRunning());
    first.setReady();
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    QSignalSpy lists(&first, &SingleInstance::listRequested);

    QVERIFY(startsAsSecond(name, path));
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated[0][0].toString(), QStringLiteral("VB Fleet"));
    QCOMPARE(lists.count(), delivered ? 1 : 0);
    if (delivered)
        QCOMPARE(lists[0][0].toString(), path);
}

void TestActivation::requestsBeyondTheLimitAreDropped()
{
    const QString name = uniqueName();
    SingleInstance first(name);
    QVERIFY(!first.earlierInstanceRunning());
    first.setReady();
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    // A peer that talks without end: cut off once it passes the limit,
    // with or without a line's end.
    for (const QByteArray &tail : {QByteArray(), QByteArray("\n")}) {
        std::atomic<bool> cut {false};
        std::thread peer([&] {
            QLocalSocket socket;
            socket.connectToServer(first.socketPath());
            if (!socket.waitForConnected(5000))
                return;
            socket.write(QByteArray(SingleInstance::kMaxRequestBytes + 10, 'x') + tail);
            socket.waitForBytesWritten(5000);
            cut = socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(10000);
        });
        const QDeadlineTimer deadline(20000);
        while (!cut.load() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        peer.join();
        QVERIFY(cut.load());
    }
    QCoreApplication::processEvents();
    QCOMPARE(activated.count(), 0);

    // And the next start is served as ever.
    QVERIFY(startsAsSecond(name));
    QTRY_COMPARE(activated.count(), 1);
}

QTEST_GUILESS_MAIN(TestActivation)
#include "tst_activation.moc"

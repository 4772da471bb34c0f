// A later start reaches the earlier instance: on every platform, through the
// real lock and socket (or mutex and pipe).
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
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

// What a second start does, on a thread of its own as if in another
// process, while this one's event loop serves it: on Windows a named pipe
// waits for the server to take the request.
bool startsAsSecond(const QString &name)
{
    std::atomic<int> result {-1};
    std::thread second([&] {
        SingleInstance instance(name);
        result = instance.earlierInstanceRunning() && instance.activateEarlierInstance(QStringLiteral("VB Fleet"));
    });
    const QDeadlineTimer deadline(20000);
    while (result.load() < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    return result.load() == 1;
}

} // namespace

class TestActivation : public QObject {
    Q_OBJECT

private slots:
    void secondInstanceActivatesFirst();
    void activationBeforeReadyIsDeliveredAtReady();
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

QTEST_GUILESS_MAIN(TestActivation)
#include "tst_activation.moc"

// One instance per user: racing starts, stale sockets, and runtime folders
// that another user prepared. Every test has a runtime folder of its own, so
// checkouts that run their tests at the same time never meet.
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vbfleet;

namespace {

constexpr uid_t kNobody = 65534;

QString uniqueName()
{
    return QStringLiteral("vbfleet-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Sets an environment variable for the scope of a test (unset when value is null).
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QString &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// A socket file that nobody listens on, as a crashed instance leaves it.
bool leaveStaleSocket(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

bool isSocket(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The child side of the race: waits for the go file, checks, reports on
// stdout, and the winner stays until the done file appears.
int runInstance(const QString &name, const QString &go, const QString &done)
{
    std::printf("ready\n");
    std::fflush(stdout);
    while (!QFileInfo::exists(go))
        QThread::usleep(200);
    SingleInstance instance(name);
    if (instance.earlierInstanceRunning()) {
        std::printf("second %s\n",
                    instance.activateEarlierInstance(QStringLiteral("VB Fleet")) ? "activated" : "unanswered");
        return 0;
    }
    std::printf("%s\n", instance.doubt().isEmpty() ? "first" : qPrintable(QStringLiteral("doubt ") + instance.doubt()));
    std::fflush(stdout);
    instance.setReady();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (QFileInfo::exists(done))
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return 0;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void socketLivesInTheRuntimeFolder();
    void ownFolderInTempWithoutRuntimeFolder();
    void staleSocketIsTakenOver();
    void racingStartsLeaveExactlyOne();
    void foreignOrOpenPlacesAreDoubted_data();
    void foreignOrOpenPlacesAreDoubted();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::optional<ScopedEnv> m_env;
};

void TestSingleInstance::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    m_env.emplace("XDG_RUNTIME_DIR", m_runtime->path());
}

void TestSingleInstance::cleanup()
{
    m_env.reset();
    if (m_runtime) {
        // Undo what a test did to the folder, so that it can be removed.
        ::chown(QFile::encodeName(m_runtime->path()).constData(), ::geteuid(), ::getegid());
        ::chmod(QFile::encodeName(m_runtime->path()).constData(), 0700);
    }
    m_runtime.reset();
}

void TestSingleInstance::socketLivesInTheRuntimeFolder()
{
    const QString name = uniqueName();
    SingleInstance first(name);
    QVERIFY(!first.earlierInstanceRunning());
    QCOMPARE(first.doubt(), QString());
    QCOMPARE(QFileInfo(first.socketPath()).absolutePath(), QFileInfo(m_runtime->path()).absoluteFilePath());
    QVERIFY(isSocket(first.socketPath()));

    first.setReady();
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    SingleInstance second(name);
    QVERIFY(second.earlierInstanceRunning());
    QVERIFY(second.activateEarlierInstance(QStringLiteral("VB Fleet")));
    QTRY_COMPARE(activated.count(), 1);

    // Another runtime folder is another user's session: nobody is running there.
    QTemporaryDir other;
    ScopedEnv elsewhere("XDG_RUNTIME_DIR", other.path());
    SingleInstance third(name);
    QVERIFY(!third.earlierInstanceRunning());
    QCOMPARE(third.doubt(), QString());
}

void TestSingleInstance::ownFolderInTempWithoutRuntimeFolder()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", QString());
    ScopedEnv tmp("TMPDIR", temp.path());

    SingleInstance first(uniqueName());
    QVERIFY(!first.earlierInstanceRunning());
    QCOMPARE(first.doubt(), QString());
    const QString folder = QDir(temp.path()).filePath(QStringLiteral("vbfleet-%1").arg(::geteuid()));
    QCOMPARE(QFileInfo(first.socketPath()).absolutePath(), folder);
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
}

void TestSingleInstance::staleSocketIsTakenOver()
{
    const QString name = uniqueName();
    const QString socket = QDir(m_runtime->path()).filePath(name + QStringLiteral(".socket"));
    QVERIFY(leaveStaleSocket(socket));

    SingleInstance first(name);
    QVERIFY(!first.earlierInstanceRunning());
    QCOMPARE(first.doubt(), QString());
    first.setReady();
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    SingleInstance second(name);
    QVERIFY(second.earlierInstanceRunning());
    QVERIFY(second.activateEarlierInstance(QStringLiteral("VB Fleet")));
    QTRY_COMPARE(activated.count(), 1);
}

void TestSingleInstance::racingStartsLeaveExactlyOne()
{
    const QString name = uniqueName();
    const QString socket = QDir(m_runtime->path()).filePath(name + QStringLiteral(".socket"));
    constexpr int kRounds = 12;
    constexpr int kRacers = 4;
    for (int round = 0; round < kRounds; ++round) {
        // Every other round starts from a socket a crashed instance left.
        if (round % 2 == 0)
            QVERIFY(leaveStaleSocket(socket));
        const QString go = QDir(m_runtime->path()).filePath(QStringLiteral("go%1").arg(round));
        const QString done = QDir(m_runtime->path()).filePath(QStringLiteral("done%1").arg(round));

        std::vector<std::unique_ptr<QProcess>> racers;
        for (int i = 0; i < kRacers; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--instance"), name, go, done});
            QVERIFY(process->waitForStarted());
            racers.push_back(std::move(process));
        }
        const auto cleanupRound = qScopeGuard([&] {
            QFile(done).open(QIODevice::WriteOnly);
            for (auto &process : racers)
                if (!process->waitForFinished(10000))
                    process->kill();
        });
        for (auto &process : racers) {
            QTRY_VERIFY_WITH_TIMEOUT(process->canReadLine(), 10000);
            QCOMPARE(process->readLine(), QByteArray("ready\n"));
        }
        QFile(go).open(QIODevice::WriteOnly);

        QStringList answers;
        for (auto &process : racers) {
            QTRY_VERIFY_WITH_TIMEOUT(process->canReadLine(), 10000);
            answers << QString::fromUtf8(process->readLine()).trimmed();
        }
        answers.sort();
        QCOMPARE(answers, (QStringList {"first", "second activated", "second activated", "second activated"}));
    }
}

void TestSingleInstance::foreignOrOpenPlacesAreDoubted_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("needsRoot");

    QTest::newRow("runtime folder of another user") << "foreign folder"
                                                    << "所有者が別のユーザー" << true;
    QTest::newRow("runtime folder open to all") << "open folder"
                                                << "他のユーザーも使えます" << false;
    QTest::newRow("runtime folder is a link") << "linked folder"
                                              << "フォルダではありません" << false;
    QTest::newRow("socket of another user") << "foreign socket"
                                            << "所有者が別のユーザー" << true;
    QTest::newRow("a file where the socket goes") << "file"
                                                  << "ソケットではありません" << false;
    QTest::newRow("temp folder made by another user") << "foreign temp"
                                                      << "所有者が別のユーザー" << true;
}

void TestSingleInstance::foreignOrOpenPlacesAreDoubted()
{
    QFETCH(QString, setup);
    QFETCH(QString, why);
    QFETCH(bool, needsRoot);
    if (needsRoot && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");

    const QString name = uniqueName();
    const QString runtime = m_runtime->path();
    const QString socket = QDir(runtime).filePath(name + QStringLiteral(".socket"));
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    std::optional<ScopedEnv> runtimeEnv;
    std::optional<ScopedEnv> tempEnv;

    if (setup == u"foreign folder") {
        QCOMPARE(::chown(QFile::encodeName(runtime).constData(), kNobody, kNobody), 0);
    } else if (setup == u"open folder") {
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0777), 0);
    } else if (setup == u"linked folder") {
        const QString link = scratch.filePath(QStringLiteral("runtime"));
        QVERIFY(QFile::link(runtime, link));
        runtimeEnv.emplace("XDG_RUNTIME_DIR", link);
    } else if (setup == u"foreign socket") {
        QVERIFY(leaveStaleSocket(socket));
        QCOMPARE(::lchown(QFile::encodeName(socket).constData(), kNobody, kNobody), 0);
    } else if (setup == u"file") {
        QFile file(socket);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (setup == u"foreign temp") {
        runtimeEnv.emplace("XDG_RUNTIME_DIR", QString());
        tempEnv.emplace("TMPDIR", scratch.path());
        const QByteArray folder = QFile::encodeName(scratch.filePath(QStringLiteral("vbfleet-%1").arg(::geteuid())));
        QCOMPARE(::mkdir(folder.constData(), 0777), 0);
        QCOMPARE(::chmod(folder.constData(), 0777), 0);
        QCOMPARE(::chown(folder.constData(), kNobody, kNobody), 0);
    }
    const QByteArray before = setup == u"file" || setup == u"foreign socket" ? QByteArray("kept") : QByteArray();

    SingleInstance instance(name);
    QVERIFY(!instance.earlierInstanceRunning());
    QVERIFY2(instance.doubt().contains(why), qPrintable(instance.doubt()));
    // What another user put there stays as it was.
    if (setup == u"file")
        QVERIFY(QFileInfo(socket).isFile());
    if (setup == u"foreign socket")
        QVERIFY(isSocket(socket));
    // And a second start in the same doubt opens its window too.
    SingleInstance again(name);
    QVERIFY(!again.earlierInstanceRunning());
    QVERIFY(!again.doubt().isEmpty());
}

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--instance") == 0) {
        QCoreApplication app(argc, argv);
        return runInstance(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"

// The window when a run has to end early: asked to quit from outside, a
// compiler that never ends, a compile log on a full disk.
#include "PinnedTexts.h"
#include "Processes.h"
#include "ProjectTree.h"
#include "TinyDisk.h"
#include "WindowFixture.h"
#include "WindowLog.h"

#include "app/LogModel.h"
#include "app/StatusBar.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>
#include <functional>

using namespace vbfleet;

namespace {

// A compiler that begins its output file, leaves a process of its own
// behind and never ends, as an IDE waiting on a dialog does.
QString writeEndlessCompiler(ProjectTree &tree)
{
    const QString path = tree.writeBytes(QStringLiteral("bin/vb6"),
                                         "#!/bin/sh\n"
                                         "echo \"Compiling $1\" > \"$4\"\n"
                                         "tail -f \"$4\" > /dev/null &\n"
                                         "wait\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
}

// Runs fn from the event loop once the first compiler has begun its output.
void whenCompilerRuns(const QString &tmp, const std::function<void()> &fn)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tmp, fn] {
        if (QDir(tmp).entryList(QDir::Files).isEmpty() || processesMentioning(tmp).size() < 2)
            return;
        poll->stop();
        poll->deleteLater();
        fn();
    });
    poll->start(20);
}

} // namespace

class TestWindowStop : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void quitNowEndsCompilersAndCloses();
    void secondYesOffersToEndTheCompiler_data();
    void secondYesOffersToEndTheCompiler();
    void logFailureIsToldOncePerRun();
    void signalToTheWindowClosesItAsTheSystemWould();

private:
    QString m_tmp; // the fixture's temporary folder, for leftovers
};

void TestWindowStop::cleanup()
{
    // A failed test must not leave its endless compilers behind.
    if (!m_tmp.isEmpty()) {
        for (const qint64 pid : processesMentioning(m_tmp))
            ::kill(pid_t(pid), SIGKILL);
    }
    m_tmp.clear();
}

void TestWindowStop::quitNowEndsCompilersAndCloses()
{
    WindowFixture f;
    m_tmp = f.path(QStringLiteral("tmp"));
    ProjectTree tree(f.path(QStringLiteral("src")));
    f.storeSetting(QStringLiteral("VBPath"), writeEndlessCompiler(tree));
    const QString a = tree.project(QStringLiteral("A"), ProjectTree::base());
    const QString b = tree.project(QStringLiteral("B"), ProjectTree::base());
    frmComp &w = f.load();
    f.loadProjects({a, b});
    f.dialogs.answers = {mb::Ok};

    whenCompilerRuns(m_tmp, [&] { w.QuitNow(); });
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun(30000));

    QVERIFY(!w.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(m_tmp), QList<qint64>(), 5000);
    QCOMPARE(QDir(m_tmp).entryList(QDir::Files), QStringList());
    // No question and no closing message: nobody may be there to answer.
    QCOMPARE(f.dialogs.prompts(), QStringList {pinned::kConfirmAll});
    // The settings were written as at any close.
    QVERIFY(QFileInfo(f.context.settingsFile).isFile());
}

void TestWindowStop::secondYesOffersToEndTheCompiler_data()
{
    QTest::addColumn<int>("endNow");
    QTest::newRow("Yes ends it") << int(mb::Yes);
    QTest::newRow("No keeps waiting") << int(mb::No);
}

void TestWindowStop::secondYesOffersToEndTheCompiler()
{
    QFETCH(int, endNow);

    WindowFixture f;
    m_tmp = f.path(QStringLiteral("tmp"));
    ProjectTree tree(f.path(QStringLiteral("src")));
    f.storeSetting(QStringLiteral("VBPath"), writeEndlessCompiler(tree));
    const QString a = tree.project(QStringLiteral("A"), ProjectTree::base());
    const QString b = tree.project(QStringLiteral("B"), ProjectTree::base());
    frmComp &w = f.load();
    f.loadProjects({a, b});
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        if (m.prompt == pinned::kStopQuestion)
            return mb::Yes;
        if (m.prompt == pinned::kEndCompilerNow)
            return endNow;
        return mb::Ok;
    };
    // The user closes the window twice while the compiler hangs.
    whenCompilerRuns(m_tmp, [&] {
        w.close();
        QTimer::singleShot(100, &w, [&] { w.close(); });
    });
    w.CompileProjects(CompileMode::All);

    if (endNow == mb::Yes) {
        QVERIFY(f.waitForRun(30000));
        QCOMPARE(f.dialogs.prompts().count(pinned::kStopQuestion), 2);
        QCOMPARE(f.dialogs.prompts().count(pinned::kEndCompilerNow), 1);
        QVERIFY(w.isVisible());
        QCOMPARE(w.panel(QStringLiteral("Info"))->text(), pinned::kRunStopped);
        // Killed with their group; gone as soon as the system has reaped them.
        QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(m_tmp), QList<qint64>(), 5000);
        QCOMPARE(QDir(m_tmp).entryList(QDir::Files), QStringList());
        // B never started.
        QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header).size(), 1);
    } else {
        QTRY_COMPARE(f.dialogs.prompts().count(pinned::kEndCompilerNow), 1);
        QTest::qWait(300);
        QVERIFY(w.compileSession() != nullptr);
        QCOMPARE(processesMentioning(m_tmp).size(), 2);
        w.QuitNow();
        QVERIFY(f.waitForRun(30000));
        // Killed with their group; gone as soon as the system has reaped them.
        QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(m_tmp), QList<qint64>(), 5000);
    }
}

void TestWindowStop::logFailureIsToldOncePerRun()
{
    TinyDisk disk(64 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    WindowFixture f;
    f.useStandInCompiler();
    f.context.programFolder = disk.path();
    ProjectTree tree(f.path(QStringLiteral("src")));
    QStringList projects;
    for (const char *name : {"P1", "P2", "P3"})
        projects << tree.project(QString::fromLatin1(name), ProjectTree::base(), {QStringLiteral("'fakevb: lines 50")});
    frmComp &w = f.load();
    f.loadProjects(projects);
    QVERIFY(disk.fill() > 0);

    f.dialogs.answers = {mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    const QStringList failures = rowsOf(*w.logModel(), LogRow::Kind::Message).filter(pinned::kLogNotWritten);
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures[0].contains(disk.path()));
    const QString info = w.panel(QStringLiteral("Info"))->text();
    QVERIFY2(info.startsWith(pinned::kRunComplete), qPrintable(info));
    QVERIFY2(info.contains(pinned::kLogNotWritten), qPrintable(info));
    // The projects were built all the same, and the log holds no half line.
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Header).size(), 3);
    QVERIFY(!QFileInfo(QDir(disk.path()).filePath(QStringLiteral("compile.log"))).size());

    // The next run says it again, once.
    f.dialogs.answers = {mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());
    QCOMPARE(rowsOf(*w.logModel(), LogRow::Kind::Message).filter(pinned::kLogNotWritten).size(), 2);
}

void TestWindowStop::signalToTheWindowClosesItAsTheSystemWould()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile conf(dir.filePath(QStringLiteral("vbfleet.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[vbfleet]\nVBPath=" FAKEVB_PATH "\n");
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VBFLEET_SETTINGS"), conf.fileName());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess window;
    window.setProcessEnvironment(env);
    window.start(QStringLiteral(VBFLEET_PATH), {});
    QVERIFY(window.waitForStarted());
    // Listening means the window is up.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath(QStringLiteral("vbfleet.socket"))), 10000);
    ::kill(pid_t(window.processId()), SIGTERM);
    QVERIFY(window.waitForFinished(10000));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 128 + SIGTERM);
    // Closed, not killed: the unload wrote the settings.
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QVERIFY(conf.readAll().contains("View="));
}

QTEST_MAIN(TestWindowStop)
#include "tst_windowstop.moc"

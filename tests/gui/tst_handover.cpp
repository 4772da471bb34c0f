// A later start hands over its list: through the real single-instance
// channel (socket or pipe) to a real window, which opens the list as its
// File menu would, asks the save question first, and holds the list back
// during a run. Also the first start's chooser, opened on a compiler that
// was found where its setup put it.
#include "PinnedTexts.h"
#include "SecondStart.h"
#include "WindowFixture.h"

#include "app/AppMain.h"
#include "app/SingleInstance.h"
#include "app/StatusBar.h"
#include "list/ProjectListModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUuid>

#include <atomic>
#include <thread>

using namespace vbfleet;

namespace {

// The hint of the list commands during a run.
const QString kListHeldBack = QStringLiteral("コンパイル中はプロジェクトの一覧を変更できません");

// The window of a running program, as the start wires it to later starts.
struct RunningProgram {
    RunningProgram()
        : name(QStringLiteral("vbfleet-test-") + QUuid::createUuid().toString(QUuid::Id128))
        , instance(name)
    {
    }
    bool start(WindowFixture &fixture)
    {
        if (instance.earlierInstanceRunning() || !instance.doubt().isEmpty())
            return false;
        listenForLaterStarts(instance, fixture.load());
        instance.setReady();
        return true;
    }
    QString name;
    SingleInstance instance;
};

} // namespace

class TestHandover : public QObject {
    Q_OBJECT

private slots:
    void laterStartOpensItsList_data();
    void laterStartOpensItsList();
    void laterStartDuringRunIsHeldBack();
    void firstStartOffersFoundCompiler_data();
    void firstStartOffersFoundCompiler();
};

void TestHandover::laterStartOpensItsList_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer"); // to the save question
    QTest::addColumn<QString>("handed"); // below the fixture; "" for the list of two
    QTest::addColumn<bool>("opens");

    QTest::newRow("unmodified: opened, nothing asked") << false << 0 << QString() << true;
    QTest::newRow("modified, No: opened") << true << int(mb::No) << QString() << true;
    QTest::newRow("modified, Cancel: the own list stays") << true << int(mb::Cancel) << QString() << false;
    QTest::newRow("a name without a file: only the front") << false << 0 << QStringLiteral("lists/gone.bset") << false;
    QTest::newRow("a folder: only the front") << false << 0 << QStringLiteral("lists") << false;
}

void TestHandover::laterStartOpensItsList()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(QString, handed);
    QFETCH(bool, opens);

    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString a = tree.project(QStringLiteral("A"));
    const QString b = tree.project(QStringLiteral("B"));
    RunningProgram program;
    QVERIFY(program.start(f));
    frmComp &w = *f.window;
    f.loadProjects({a});
    const QString own = w.fileName();
    w.setListModified(modified);
    // A list as a file manager names it: folders in Windows' letter case,
    // blanks and Japanese in the name.
    const QString other = QDir::toNativeSeparators(
        ProjectTree(f.path(QStringLiteral("lists")))
            .write(QStringLiteral("他の 一覧.bset"), {a + QStringLiteral("=A"), b + QStringLiteral("=B")}));
    const QString sent = handed.isEmpty() ? other : QDir::toNativeSeparators(f.path(handed));
    if (answer != 0)
        f.dialogs.answers = {answer};
    const qsizetype asked = f.dialogs.messages.size();

    QSignalSpy activated(&program.instance, &SingleInstance::activationRequested);
    QVERIFY(startsAsSecond(program.name, sent));
    // The list, if any, is acted on together with the request to come forward.
    QTRY_COMPARE(activated.count(), 1);
    if (opens) {
        QTRY_COMPARE(w.fileName(), other);
        QVERIFY(f.waitForPass());
        QCOMPARE(w.projectModel()->rowCount(), 2);
        QVERIFY(!w.listModified());
    } else {
        QCOMPARE(w.fileName(), own);
        QCOMPARE(w.projectModel()->rowCount(), 1);
        QCOMPARE(w.listModified(), modified);
    }
    // The save question, only over a modified list, and no other word.
    const QStringList prompts = f.dialogs.prompts().mid(asked);
    QCOMPARE(prompts, modified ? QStringList {pinned::kSaveQuestion} : QStringList {});
}

void TestHandover::laterStartDuringRunIsHeldBack()
{
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString a = tree.project(QStringLiteral("A"), ProjectTree::base(), {QStringLiteral("'fakevb: sleep 400")});
    RunningProgram program;
    QVERIFY(program.start(f));
    frmComp &w = *f.window;
    f.loadProjects({a});
    const QString own = w.fileName();
    const QString other
        = ProjectTree(f.path(QStringLiteral("lists"))).write(QStringLiteral("other.bset"), {a + QStringLiteral("=A")});
    f.dialogs.onMessage = [](const ScriptedDialogService::Message &) -> std::optional<int> { return mb::Ok; };

    w.CompileProjects(CompileMode::All);
    QVERIFY(w.compileSession() != nullptr);
    const qsizetype asked = f.dialogs.messages.size();
    QVERIFY(startsAsSecond(program.name, QDir::toNativeSeparators(other)));
    QTRY_COMPARE(w.lastHint(), kListHeldBack);
    QCOMPARE(f.dialogs.messages.size(), asked);
    QVERIFY(f.waitForRun());
    // Held back is dropped, as the list commands are: the run's list stays.
    QCOMPARE(w.fileName(), own);
}

void TestHandover::firstStartOffersFoundCompiler_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("found and accepted with one click") << true << true;
    QTest::newRow("found and cancelled: no compiler") << true << false;
    QTest::newRow("none found: the current folder, no name") << false << true;
}

void TestHandover::firstStartOffersFoundCompiler()
{
    QFETCH(bool, found);
    QFETCH(bool, accepted);

    WindowFixture f;
    // Where a setup puts it, in the letter case of an old setup.
    const QString ide
        = QDir::toNativeSeparators(f.path(QStringLiteral("Program Files (x86)/Microsoft Visual Studio/VB98/VB6.EXE")));
    QDir().mkpath(QFileInfo(ide).absolutePath());
    QVERIFY(QFile::copy(QStringLiteral(FAKEVB_PATH), ide));
    int lookups = 0;
    f.context.findInstalledCompiler = [&] {
        ++lookups;
        return found ? ide : QString();
    };
    const QString chosen = found ? ide : QDir::toNativeSeparators(QStringLiteral(FAKEVB_PATH));
    f.dialogs.fileAnswers = {accepted ? std::optional<QString>(chosen) : std::nullopt};
    frmComp &w = f.load();

    QCOMPARE(lookups, 1);
    // The message first, as at every start without a compiler, then the chooser.
    QCOMPARE(f.dialogs.prompts().value(0), pinned::kNoCompiler);
    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    const FileDialogState &shown = f.dialogs.fileDialogs[0].state;
    QCOMPARE(shown.title, QStringLiteral("Visual Basicの指定"));
    QCOMPARE(shown.initialDir, QDir::toNativeSeparators(found ? QFileInfo(ide).absolutePath() : QDir::currentPath()));
    QCOMPARE(shown.fileName, found ? ide : QString());
    QCOMPARE(w.compilerPath(), accepted ? chosen : QString());
    QCOMPARE(w.compilerUsable(), accepted);

    // A usable compiler is not looked for again.
    f.exitWindow();
    f.load();
    QCOMPARE(lookups, accepted ? 1 : 2);
}

QTEST_MAIN(TestHandover)
#include "tst_handover.moc"

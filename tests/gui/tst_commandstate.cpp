// The enabled state of the commands as a function of the window's data.
#include "PinnedTexts.h"
#include "app/CommandState.h"

#include <QTest>

using namespace vbfleet;

namespace {
CommandInputs inputs(bool hasFileName, int count, bool anySelected, bool anyNeedsCompile, bool compilerUsable,
                     bool runInProgress = false)
{
    CommandInputs in;
    in.runInProgress = runInProgress;
    in.hasFileName = hasFileName;
    in.count = count;
    in.anySelected = anySelected;
    in.anyNeedsCompile = anyNeedsCompile;
    in.compilerUsable = compilerUsable;
    return in;
}

// The enabled buttons by key, so that a failing row names what differs.
QStringList enabledButtons(const CommandState &s)
{
    QStringList keys;
    const std::pair<bool, const char *> buttons[]
        = {{s.open, "Open"},       {s.save, "Save"},         {s.add, "Add"},        {s.remove, "Delete"},
           {s.selComp, "SelComp"}, {s.autoComp, "AutoComp"}, {s.allComp, "AllComp"}};
    for (const auto &[on, key] : buttons) {
        if (on)
            keys.append(QString::fromLatin1(key));
    }
    return keys;
}

QStringList enabledItems(const CompileMenuState &s)
{
    QStringList items;
    if (s.selected)
        items.append(QStringLiteral("CompileSelected"));
    if (s.needed)
        items.append(QStringLiteral("CompileNeeded"));
    if (s.all)
        items.append(QStringLiteral("CompileAll"));
    return items;
}
} // namespace

Q_DECLARE_METATYPE(vbfleet::CommandInputs)

class TestCommandState : public QObject {
    Q_OBJECT

private slots:
    void buttonsAndCountFollowTheData_data();
    void buttonsAndCountFollowTheData();
    void compileMenuFollowsTheDataAndTheAutoCompButton_data();
    void compileMenuFollowsTheDataAndTheAutoCompButton();
};

void TestCommandState::buttonsAndCountFollowTheData_data()
{
    QTest::addColumn<CommandInputs>("in");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("countText");

    const QStringList always {QStringLiteral("Open"), QStringLiteral("Add")};
    const QStringList withEntries {QStringLiteral("Open"), QStringLiteral("Save"), QStringLiteral("Add")};
    //                                          file   count  sel    needs  usable
    QTest::newRow("empty, no file name") << inputs(false, 0, false, false, true) << always << pinned::fileCount(0);
    QTest::newRow("empty, no file name, no compiler")
        << inputs(false, 0, false, false, false) << always << pinned::fileCount(0);
    // A list loaded from a file and then emptied can still be saved.
    QTest::newRow("empty, with file name")
        << inputs(true, 0, false, false, true) << withEntries << pinned::fileCount(0);
    QTest::newRow("entries, nothing selected, all current")
        << inputs(false, 2, false, false, true) << withEntries + QStringList {QStringLiteral("AllComp")}
        << pinned::fileCount(2);
    QTest::newRow("entries, selected, one needs compiling") << inputs(true, 3, true, true, true)
                                                            << withEntries
            + QStringList {QStringLiteral("Delete"), QStringLiteral("SelComp"), QStringLiteral("AutoComp"),
                           QStringLiteral("AllComp")} << pinned::fileCount(3);
    QTest::newRow("entries, needs compiling, nothing selected")
        << inputs(false, 1, false, true, true)
        << withEntries + QStringList {QStringLiteral("AutoComp"), QStringLiteral("AllComp")} << pinned::fileCount(1);
    // Without a usable compiler the lists can still be edited.
    QTest::newRow("entries, selected, needs compiling, compiler unusable")
        << inputs(true, 3, true, true, false) << withEntries + QStringList {QStringLiteral("Delete")}
        << pinned::fileCount(3);
    QTest::newRow("twelve entries") << inputs(false, 12, false, false, true)
                                    << withEntries + QStringList {QStringLiteral("AllComp")} << pinned::fileCount(12);
    QTest::newRow("a full list") << inputs(false, 32767, false, false, false) << withEntries
                                 << pinned::fileCount(32767);
    // A run holds back everything that would change the list or start
    // another run; the count still follows the list.
    QTest::newRow("run in progress, everything else on")
        << inputs(true, 3, true, true, true, true) << QStringList {} << pinned::fileCount(3);
    QTest::newRow("run in progress, empty list")
        << inputs(false, 0, false, false, true, true) << QStringList {} << pinned::fileCount(0);
}

void TestCommandState::buttonsAndCountFollowTheData()
{
    QFETCH(CommandInputs, in);
    QFETCH(QStringList, enabled);
    QFETCH(QString, countText);
    const CommandState state = computeCommandState(in);
    QCOMPARE(enabledButtons(state), enabled);
    QCOMPARE(state.countText, countText);
}

void TestCommandState::compileMenuFollowsTheDataAndTheAutoCompButton_data()
{
    QTest::addColumn<CommandInputs>("in");
    QTest::addColumn<bool>("autoCompButton");
    QTest::addColumn<QStringList>("enabled");

    const QString selected = QStringLiteral("CompileSelected");
    const QString needed = QStringLiteral("CompileNeeded");
    const QString all = QStringLiteral("CompileAll");
    //                                                   file   count  sel    needs  usable
    QTest::newRow("empty list") << inputs(false, 0, false, false, true) << false << QStringList {};
    QTest::newRow("entries, nothing selected") << inputs(false, 2, false, false, true) << false << QStringList {all};
    QTest::newRow("entries, selected, button on")
        << inputs(false, 2, true, true, true) << true << QStringList {selected, needed, all};
    // Item 1 takes the button as the last recomputation left it, not the data.
    QTest::newRow("button still off while an entry needs compiling")
        << inputs(false, 2, false, true, true) << false << QStringList {all};
    QTest::newRow("button still on while nothing needs compiling")
        << inputs(false, 2, false, false, true) << true << QStringList {needed, all};
    QTest::newRow("compiler unusable, button on") << inputs(true, 2, true, true, false) << true << QStringList {};
    // The marks are being found: no item may start a run on them.
    CommandInputs evaluating = inputs(true, 2, true, true, true);
    evaluating.passInProgress = true;
    QTest::newRow("pass in progress, everything else on") << evaluating << true << QStringList {};
}

void TestCommandState::compileMenuFollowsTheDataAndTheAutoCompButton()
{
    QFETCH(CommandInputs, in);
    QFETCH(bool, autoCompButton);
    QFETCH(QStringList, enabled);
    QCOMPARE(enabledItems(computeCompileMenuState(in, autoCompButton)), enabled);
}

QTEST_GUILESS_MAIN(TestCommandState)
#include "tst_commandstate.moc"

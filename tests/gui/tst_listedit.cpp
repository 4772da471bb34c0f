// Adding, removing and sorting the window's projects: the add dialog, groups,
// drops, the header, and the list held back during a run.
#include "ListWindowFixture.h"

// Drives a frmComp window through the changes a user can make to its project list and compares the
// outcome entry by entry, each written as key=text. Each test builds its files in a ListFixture,
// loads a starting list, acts on the window and then reads the model back. Dialogs are scripted:
// answers go into f.dialogs beforehand, and the dialogs and messages shown are read from it
// afterwards. After a load, add or drop, waitForPassOf comes before the entries are checked.
// QtTest pairs a _data slot with the test of the same name and runs that test once per row.
class TestListEdit : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void addDialogAppendsTheChosenProjects_data();
    void addDialogAppendsTheChosenProjects();
    void listedProjectIsEvaluatedAgainNotAddedTwice_data();
    void listedProjectIsEvaluatedAgainNotAddedTwice();
    void cancelledAddDialogChangesNothing();
    void groupBringsItsProjects_data();
    void groupBringsItsProjects();
    void dropTakesOnlyProjectFiles_data();
    void dropTakesOnlyProjectFiles();
    void removeTakesTheSelectedEntries_data();
    void removeTakesTheSelectedEntries();
    void headerClicksReverseTheSortDirection();
    void listIsHeldBackDuringARun_data();
    void listIsHeldBackDuringARun();
};

// QtTest calls this slot after every test function and every data row, also after a failed one, so
// the setting cannot leak into the next row.
void TestListEdit::cleanup()
{
    // A window configures the process-wide code page at its load.
    TextCodec::configure(QString());
}

void TestListEdit::addDialogAppendsTheChosenProjects_data()
{
    // "@" is the projects' root, "|" separates what the dialog returns.
    QTest::addColumn<QString>("answer");
    // Expected entries in the order they must appear. A file taken from the dialog gets its bare
    // file name as text, extension included.
    QTest::addColumn<QStringList>("added");
    QTest::newRow("one file") << QStringLiteral("@/Work/a.vbp") << QStringList {"@/Work/a.vbp=a.vbp"};
    // A single choice is one full path. A multiple choice is the folder first and then bare names,
    // so "@/Work|a.vbp|b.vbp|c.vbp" stands for three files in Work and not for four entries.
    QTest::newRow("three files") << QStringLiteral("@/Work|a.vbp|b.vbp|c.vbp")
                                 << QStringList {"@/Work/a.vbp=a.vbp", "@/Work/b.vbp=b.vbp", "@/Work/c.vbp=c.vbp"};
    QTest::newRow("three files, the dialog's order")
        << QStringLiteral("@/Work|c.vbp|a.vbp|b.vbp")
        << QStringList {"@/Work/c.vbp=c.vbp", "@/Work/a.vbp=a.vbp", "@/Work/b.vbp=b.vbp"};
    // Unlike a drop, the dialog's choice is taken whatever its extension.
    QTest::newRow("file of another kind")
        << QStringLiteral("@/Work/notes.txt") << QStringList {"@/Work/notes.txt=notes.txt"};
}

void TestListEdit::addDialogAppendsTheChosenProjects()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, added);
    ListFixture f;
    // Every row finds all four files on disk, so an entry for a file that was not chosen would
    // show up in the comparison.
    for (const char *name : {"a.vbp", "b.vbp", "c.vbp", "notes.txt"})
        f.tree.write(QStringLiteral("Work/") + QLatin1String(name),
                     {QStringLiteral("Type=Exe"), QStringLiteral("ExeName32=\"x.exe\"")});
    const QString x = f.tree.project(QStringLiteral("X"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {x + QStringLiteral("=X")});
    // A folder other than Work, so that the later move of prjPath to the added files' folder can
    // be seen.
    QDir().mkpath(f.path(QStringLiteral("adds")));
    f.storeSetting(QStringLiteral("PrjPath"), f.path(QStringLiteral("adds")));
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));
    // The open dialog leaves a name behind that the add dialog must not offer.
    w.OpenCompileListDialog();

    // The separators are made native first, then each "|" becomes a NUL, the form in which a
    // Windows multi-select dialog returns its names. A row without "|" stays one plain path.
    f.dialogs.fileAnswers = {QDir::toNativeSeparators(rooted(answer, f)).replace(u'|', QChar(0))};
    w.AddProjectsDialog();
    QVERIFY(WindowFixture::waitForPassOf(w));

    // The open dialog above is number 0 and the add dialog number 1. A failed QCOMPARE leaves the
    // test, so the index below is not reached with too few dialogs.
    QCOMPARE(f.dialogs.fileDialogs.size(), 2);
    // This refers into the list of recorded dialogs, which the second AddProjectsDialog below
    // extends and may move. Use it only before that call.
    const FileDialogState &add = f.dialogs.fileDialogs[1].state;
    QCOMPARE(add.flags,
             fd::HideReadOnly | fd::AllowMultiSelect | fd::PathMustExist | fd::FileMustExist | fd::Explorer
                 | fd::LongNames);
    QCOMPARE(add.filter, QStringLiteral("VisualBasicﾌﾟﾛｼﾞｪｸﾄ(*.vbp) | *.vbp | VisualBasicｸﾞﾙｰﾌﾟ(*.vbg) | *.vbg"));
    QCOMPARE(add.title, pinned::kAddProjectsTitle);
    QCOMPARE(add.initialDir, f.path(QStringLiteral("adds")));
    QVERIFY(add.fileName.isEmpty());
    QCOMPARE(f.dialogs.fileDialogs[1].mode, FileDialogMode::Open);
    QVERIFY(f.everythingOwnedByWindow());

    // The loaded entry stays first and the new ones follow unsorted: the answer c, a, b gives X,
    // c.vbp, a.vbp, b.vbp.
    QCOMPARE(entriesOf(w), QStringList {x + QStringLiteral("=X")} + shown(rooted(added, f)));
    // Row 0 is the project from the start list; the added files begin at row 1.
    for (int row = 1; row < w.projectModel()->count(); ++row) {
        QCOMPARE(w.projectModel()->entryAt(row).icon, EntryIcon::NeedsCompile);
        QCOMPARE(w.projectModel()->entryAt(row).subItem(Folder), f.tree.path(QStringLiteral("Work")));
    }
    // Adding files moves the remembered folder from the stored "adds" to the folder of the chosen
    // files.
    QCOMPARE(w.prjPath(), f.tree.path(QStringLiteral("Work")));
    QVERIFY(w.listModified());
    QVERIFY(f.dialogs.messages.isEmpty());

    // The next add dialog opens where these files were.
    w.AddProjectsDialog();
    QVERIFY(WindowFixture::waitForPassOf(w));
    QCOMPARE(f.dialogs.fileDialogs.last().state.initialDir, f.tree.path(QStringLiteral("Work")));
}

void TestListEdit::listedProjectIsEvaluatedAgainNotAddedTwice_data()
{
    // Selects the branch in the test. "one" and "several" both use the add dialog but differ in
    // the form of its answer: a full path, or a folder with names.
    QTest::addColumn<QString>("route");
    QTest::newRow("add dialog, one file") << QStringLiteral("one");
    QTest::newRow("add dialog, several files") << QStringLiteral("several");
    QTest::newRow("drop") << QStringLiteral("drop");
}

void TestListEdit::listedProjectIsEvaluatedAgainNotAddedTwice()
{
    QFETCH(QString, route);
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString b = f.tree.project(QStringLiteral("B"));
    // The text "Custom" differs from the file name on purpose: an entry that was replaced and not
    // just evaluated again would come back as "A.vbp" and fail the comparison.
    const QString start
        = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=Custom"), b + QStringLiteral("=B")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));
    QCOMPARE(w.projectModel()->entryAt(0).subItem(StatusMark), pinned::kMarked);
    // A is built meanwhile; finding it again must show that.
    f.tree.executable(QStringLiteral("A"), ProjectTree::base() + 3600);

    // Taken before the action, so the routes that only name A expect exactly the same list again.
    QStringList expected = entriesOf(w);
    if (route == u"drop") {
        const auto drop = fileDrop({a});
        w.AddDroppedProjects(drop.get());
        QVERIFY(WindowFixture::waitForPassOf(w));
    } else if (route == u"one") {
        f.dialogs.fileAnswers = {a};
        w.AddProjectsDialog();
        QVERIFY(WindowFixture::waitForPassOf(w));
    } else {
        // One answer mixes a listed project with a new one: A must keep its row and text while
        // Fresh.vbp is appended at the end.
        const QString fresh = f.tree.write(QStringLiteral("A/Fresh.vbp"), {QStringLiteral("Type=Exe")});
        f.dialogs.fileAnswers = {f.tree.path(QStringLiteral("A")) + QChar(0) + QStringLiteral("A.vbp") + QChar(0)
                                 + QStringLiteral("Fresh.vbp")};
        w.AddProjectsDialog();
        QVERIFY(WindowFixture::waitForPassOf(w));
        expected.append(fresh + QStringLiteral("=Fresh.vbp"));
    }

    QCOMPARE(entriesOf(w), expected);
    QVERIFY(w.projectModel()->entryAt(0).subItem(StatusMark).isEmpty());
    QCOMPARE(w.projectModel()->entryAt(0).icon, EntryIcon::Present);
    // The list counts as modified even on the routes that add no entry.
    QVERIFY(w.listModified());
}

// No answer is put into fileAnswers, which makes the scripted dialog return as cancelled.
void TestListEdit::cancelledAddDialogChangesNothing()
{
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    QDir().mkpath(f.path(QStringLiteral("adds")));
    f.storeSetting(QStringLiteral("PrjPath"), f.path(QStringLiteral("adds")));
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));

    w.AddProjectsDialog();
    QVERIFY(WindowFixture::waitForPassOf(w));

    // Shows that the dialog really opened; without this, a call that did nothing at all would pass
    // the checks below.
    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    QCOMPARE(entriesOf(w), QStringList {a + QStringLiteral("=A")});
    QCOMPARE(w.prjPath(), f.path(QStringLiteral("adds")));
    QVERIFY(!w.listModified());
}

void TestListEdit::groupBringsItsProjects_data()
{
    QTest::addColumn<QString>("how"); // open, add, drop
    QTest::newRow("opened") << "open";
    QTest::newRow("added") << "add";
    QTest::newRow("dropped") << "drop";
}

// A group as Windows writes it: CR LF, "..\" paths, a folder in another
// letter case than the disk, the startup project named twice.

void TestListEdit::groupBringsItsProjects()
{
    QFETCH(QString, how);
    ListFixture f;
    const QString app = f.tree.project(QStringLiteral("App"));
    const QString comun = f.tree.project(QStringLiteral("Comun"));
    // App comes first through StartupProject and again as the last Project line. It must be listed
    // once, at its first place, which gives App, Comun and not Comun, App.
    const QString group
        = f.tree.write(QStringLiteral("Grupo/Sistema.VBG"),
                       {QStringLiteral("VBGROUP 5.0"), QStringLiteral("StartupProject=..\\App\\App.vbp"),
                        QStringLiteral("Project=..\\COMUN\\Comun.vbp"), QStringLiteral("Project=..\\App\\App.vbp")});
    const QString x = f.tree.project(QStringLiteral("X"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {x + QStringLiteral("=X")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));

#ifdef Q_OS_WIN
    // Windows finds the folder in any case, so the key keeps the group's.
    const QString comunKey = f.tree.path(QStringLiteral("COMUN/Comun.vbp"));
#else
    // Elsewhere the expected key is the path as it lies on disk, with the folder Comun, although
    // the group spells it COMUN.
    const QString &comunKey = comun;
#endif
    QStringList expected {app + QStringLiteral("=App.vbp"), comunKey + QStringLiteral("=Comun.vbp")};
    if (how == u"open") {
        w.LoadCompileList(group);
        QVERIFY(WindowFixture::waitForPassOf(w));
        // A new list without a file: saving asks for a compile list's name.
        QCOMPARE(w.fileName(), QString());
        QVERIFY(w.listModified());
        // No answer is scripted for the save dialog, so saving ends without a name and the group
        // file must keep its bytes.
        const QByteArray before = contentOf(group);
        w.SaveCompileList();
        QCOMPARE(f.dialogs.fileDialogs.last().mode, FileDialogMode::Save);
        QCOMPARE(contentOf(group), before);
    } else {
        // Opening a group replaces the list, so X is gone there; adding or dropping one keeps X in
        // front: X, App, Comun.
        expected.prepend(x + QStringLiteral("=X"));
        if (how == u"add") {
            f.dialogs.fileAnswers = {group};
            w.AddProjectsDialog();
            QVERIFY(WindowFixture::waitForPassOf(w));
        } else {
            // The temporary owns the mime data and is destroyed at the end of this statement, so
            // the window has to take what it needs before the call returns.
            w.AddDroppedProjects(fileDrop({group}).get());
            QVERIFY(WindowFixture::waitForPassOf(w));
        }
        QVERIFY(w.listModified());
    }
    QCOMPARE(entriesOf(w), expected);
    for (int row = 0; row < w.projectModel()->count(); ++row)
        QCOMPARE(w.projectModel()->entryAt(row).icon, EntryIcon::NeedsCompile);
}

void TestListEdit::dropTakesOnlyProjectFiles_data()
{
    QTest::addColumn<QStringList>("dropped"); // below "drop"
    QTest::addColumn<bool>("asFiles"); // false: the paths as plain text
    QTest::addColumn<QStringList>("added"); // texts of the new entries
    QTest::newRow("folder, text file and project")
        << QStringList {"Sub", "notes.txt", "X.VBP"} << true << QStringList {"X.VBP"};
    QTest::newRow("extension in any letter case")
        << QStringList {"a.vbp", "B.Vbp"} << true << QStringList {"a.vbp", "B.Vbp"};
    QTest::newRow("only other files") << QStringList {"Sub", "notes.txt"} << true << QStringList {};
    QTest::newRow("project that does not exist") << QStringList {"gone.vbp"} << true << QStringList {};
    QTest::newRow("text, not files") << QStringList {"X.VBP"} << false << QStringList {};
}

void TestListEdit::dropTakesOnlyProjectFiles()
{
    QFETCH(QStringList, dropped);
    QFETCH(bool, asFiles);
    QFETCH(QStringList, added);
    ListFixture f;
    ShownTree drops(f.path(QStringLiteral("drop")));
    QDir().mkpath(drops.path(QStringLiteral("Sub")));
    // It has the content of a project, so only its extension can be the reason for leaving it out.
    drops.write(QStringLiteral("notes.txt"), {QStringLiteral("Type=Exe")});
    for (const char *name : {"X.VBP", "a.vbp", "B.Vbp"})
        drops.write(QLatin1String(name), {QStringLiteral("Type=Exe"), QStringLiteral("ExeName32=\"x.exe\"")});
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));
    // Brings the count panel up to date for the one loaded entry. The test does not call this
    // again after the drop, so a new count there comes from the drop itself.
    w.UpdateCommandState();
    const QString countText = w.panel(QStringLiteral("Count"))->text();

    // Paths are built from names alone, so "gone.vbp" gets one too, although no such file was
    // written.
    QStringList paths;
    for (const QString &name : dropped)
        paths.append(drops.path(name));
    std::unique_ptr<QMimeData> data;
    if (asFiles) {
        data = fileDrop(paths);
    } else {
        // The same path that is accepted as a file is offered here as text, so the kind of mime
        // data alone decides.
        data = std::make_unique<QMimeData>();
        data->setText(paths.join(u'\n'));
    }
    w.AddDroppedProjects(data.get());
    QVERIFY(WindowFixture::waitForPassOf(w));

    QStringList expected {a + QStringLiteral("=A")};
    for (const QString &name : added)
        expected.append(drops.path(name) + u'=' + name);
    QCOMPARE(entriesOf(w), expected);
    for (int row = 1; row < w.projectModel()->count(); ++row)
        QCOMPARE(w.projectModel()->entryAt(row).icon, EntryIcon::NeedsCompile);
    // A drop from which nothing is taken must leave the list unmodified.
    QCOMPARE(w.listModified(), !added.isEmpty());
    // A drop recomputes the command state as every other list change does.
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(),
             added.isEmpty() ? countText : pinned::fileCount(1 + int(added.size())));
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestListEdit::removeTakesTheSelectedEntries_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("remaining");
    // Rows 0 and 2 are A and C. Removing upwards without allowing for the shift would take A and
    // then D, leaving B and C, so this row catches it.
    QTest::newRow("two apart") << QList<int> {0, 2} << QStringList {"B", "D"};
    QTest::newRow("none") << QList<int> {} << QStringList {"A", "B", "C", "D"};
    QTest::newRow("all") << QList<int> {0, 1, 2, 3} << QStringList {};
}

void TestListEdit::removeTakesTheSelectedEntries()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, remaining);
    ListFixture f;
    QStringList lines;
    for (const char *name : {"A", "B", "C", "D"})
        lines.append(f.tree.project(QLatin1String(name)) + u'=' + QLatin1String(name));
    const QString start = f.writeList(QStringLiteral("start.bset"), lines);
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));
    for (int row : selected)
        w.projectList()->setSelected(row, true);

    w.RemoveSelectedProjects();

    QCOMPARE(textsOf(w), remaining);
    // This holds for the row "none" as well: the command marks the list as modified even with
    // nothing selected.
    QVERIFY(w.listModified());
    // With no entries left, no selection of a removed row may remain.
    if (remaining.isEmpty())
        QVERIFY(!w.projectList()->anySelected());
    // The keys were kept with their texts.
    for (int row = 0; row < w.projectModel()->count(); ++row)
        QCOMPARE(w.projectModel()->entryAt(row).key,
                 f.tree.path(remaining[row] + u'/' + remaining[row] + QStringLiteral(".vbp")));
}

void TestListEdit::headerClicksReverseTheSortDirection()
{
    ListFixture f;
    // Names and folders sort differently, so the order shows the column.
    const QString z = f.tree.project(QStringLiteral("Z"));
    const QString x = f.tree.project(QStringLiteral("X"));
    const QString y = f.tree.project(QStringLiteral("Y"));
    // The loaded order gamma, alpha, beta matches none of the sorted orders below, so each of them
    // must come from a sort.
    const QString start
        = f.writeList(QStringLiteral("start.bset"),
                      {y + QStringLiteral("=gamma"), z + QStringLiteral("=alpha"), x + QStringLiteral("=beta")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));

    // Column 1 is the entry's text; the first click sorts it ascending.
    w.SortProjectsByColumn(1);
    QCOMPARE(textsOf(w), (QStringList {"alpha", "beta", "gamma"}));
    w.SortProjectsByColumn(1);
    QCOMPARE(textsOf(w), (QStringList {"gamma", "beta", "alpha"}));
    // Another column reverses again: ascending by folder.
    w.SortProjectsByColumn(3);
    QCOMPARE(textsOf(w), (QStringList {"beta", "gamma", "alpha"}));
    // Sorting alone does not count as a change, yet the new order is what gets written below.
    QVERIFY(!w.listModified());

    // A saved list follows the shown order.
    const QString saved = f.path(QStringLiteral("lists/sorted.bset"));
    // Saving asks for a name although the list was loaded from start.bset, and writes to the
    // answer given here.
    f.dialogs.fileAnswers = {saved};
    w.SaveCompileList();
    QCOMPARE(contentOf(saved),
             crlfLines({x + QStringLiteral("=beta"), y + QStringLiteral("=gamma"), z + QStringLiteral("=alpha")}));
}

void TestListEdit::listIsHeldBackDuringARun_data()
{
    QTest::addColumn<QString>("command");
    // These names must match the comparisons in the test's act. A name without a branch there
    // falls into the last else and runs as a drop.
    for (const char *command : {"new", "open", "recent file", "remove", "sort", "drop"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void TestListEdit::listIsHeldBackDuringARun()
{
    QFETCH(QString, command);
    ListFixture f;
    // The sleep line keeps this project's compile going long enough for the command to arrive
    // during the run.
    const QString slow
        = f.tree.project(QStringLiteral("Slow"), ProjectTree::base(), {QStringLiteral("'fakevb: sleep 300")});
    const QString quick = f.tree.project(QStringLiteral("Quick"));
    const QString extra = f.tree.project(QStringLiteral("Extra"));
    const QString second = f.writeList(QStringLiteral("second.bset"), {extra + QStringLiteral("=Extra")});
    // The text "zeta" sorts after "Quick.vbp", which is dropped later, so a sort that was not held
    // back would swap the two rows.
    const QString run = f.writeList(QStringLiteral("run.bset"), {slow + QStringLiteral("=zeta")});
    frmComp &w = f.load();
    // Loaded before run.bset, so that it is the second recent file, the one FileRecent2 names.
    w.LoadCompileList(second);
    QVERIFY(WindowFixture::waitForPassOf(w));
    w.LoadCompileList(run);
    QVERIFY(WindowFixture::waitForPassOf(w));
    // Unsaved changes: nothing may even ask about them during the run.
    const auto added = fileDrop({quick});
    w.AddDroppedProjects(added.get());
    QVERIFY(WindowFixture::waitForPassOf(w));
    // Row 1 is the dropped Quick. Without a selection the "remove" row would have nothing to
    // remove and prove nothing.
    w.projectList()->setSelected(1, true);
    const QStringList entries = entriesOf(w);
    // Empty beforehand, so a hint found after the run was set during it.
    QVERIFY(w.lastHint().isEmpty());

    bool ran = false;
    bool duringRun = false;
    auto act = [&] {
        ran = true;
        // Recorded before the command runs, to prove below that it arrived during the compile and
        // not before or after.
        duringRun = w.compiling();
        if (command == u"new") {
            w.NewCompileList();
        } else if (command == u"open") {
            // An answer is ready, so an open command that got through would really replace the
            // list.
            f.dialogs.fileAnswers = {second};
            w.menuItem_Click(MenuItem::FileOpen);
        } else if (command == u"recent file") {
            w.menuItem_Click(MenuItem::FileRecent2);
        } else if (command == u"remove") {
            w.RemoveSelectedProjects();
        } else if (command == u"sort") {
            w.SortProjectsByColumn(1);
        } else {
            const auto drop = fileDrop({extra});
            w.AddDroppedProjects(drop.get());
            QVERIFY(WindowFixture::waitForPassOf(w));
        }
    };
    // Calling act directly would run it while the confirmation is still being answered; the zero
    // timer queues it until Ok has been returned. Only kConfirmAll queues it, so it runs once, and
    // the closing message is just answered.
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        // The command comes in while the run lets window events through.
        if (m.prompt == pinned::kConfirmAll)
            QTimer::singleShot(0, &w, act);
        return mb::Ok;
    };
    w.CompileProjects(CompileMode::All);
    // act holds references to this function's locals, so the run has to end before the test goes
    // on to its checks.
    QVERIFY(f.waitForRun());

    QVERIFY(ran);
    QVERIFY(duringRun);
    QCOMPARE(entriesOf(w), entries);
    QCOMPARE(w.fileName(), run);
    QVERIFY(w.listModified());
    QVERIFY(!w.lastHint().isEmpty());
    // Just the run's own two messages: no question about the unsaved changes came up, whichever
    // command was tried.
    QCOMPARE(f.dialogs.prompts(), (QStringList {pinned::kConfirmAll, pinned::kRunComplete}));
    // For "open" this shows that the command was stopped before its dialog, not merely that the
    // answer was ignored.
    QVERIFY(f.dialogs.fileDialogs.isEmpty());
    QVERIFY(!w.compiling());
}

// Written out instead of using QTEST_MAIN because the platform has to be chosen before
// QApplication is constructed. A value already set in the environment is kept.
int main(int argc, char **argv)
{
    // The window needs a platform; a headless run must not need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestListEdit test;
    // qExec returns the number of failed tests, so the process exits with 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listedit.moc"

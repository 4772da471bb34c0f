// Loading compile lists into the window: entries and their order, code pages,
// lists that are missing or unreadable, relative paths, the command line and
// the open dialog.
#include "ListWindowFixture.h"

// Qt Test runs the private slots in turn and feeds a test from the slot with the same name and the
// _data suffix. Each test has its own ListFixture with its own folders, window and queued dialog
// answers, while the code page and the current directory belong to the process and have to be put
// back.
class TestListLoad : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void savedListLoadsBackInTheSameOrder();
    void listFileLinesBecomeEntries_data();
    void listFileLinesBecomeEntries();
    void cp932ListWithJapanesePathsLoadsAndSavesBack();
    void missingListIsReportedAndChangesNothing_data();
    void missingListIsReportedAndChangesNothing();
    void listTheUserMayNotReadIsReportedAndChangesNothing();
    void undecodableFilesAreReportedOnceAndNotSaved();
    void relativeListPathIsMadeAbsolute_data();
    void relativeListPathIsMadeAbsolute();
    void relativeKeysResolveAgainstTheListsFolder();
    void commandLineNamesOneList_data();
    void commandLineNamesOneList();
    void openDialogLoadsTheChosenList();
};

// Qt Test calls this after every test function and every data row, failed ones included, so a
// CP932 stored by one row does not decide how the next one reads its files.
void TestListLoad::cleanup()
{
    // A window configures the process-wide code page at its load.
    TextCodec::configure(QString());
}

// Takes three entries from load to save and back to load. B stands before A in the list, so a
// window that sorted its rows would fail the comparison.
void TestListLoad::savedListLoadsBackInTheSameOrder()
{
    ListFixture f;
    const QString b = f.tree.project(QStringLiteral("B"));
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString c = f.tree.project(QStringLiteral("C"));
    const QString start
        = f.writeList(QStringLiteral("start.bset"), {b + QStringLiteral("=Tool"), a + QStringLiteral("=a=b")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));
    // A dropped project gets its file name as text, hence "=C.vbp" below, while the two loaded
    // ones keep the texts from the list.
    const auto drop = fileDrop({c});
    w.AddDroppedProjects(drop.get());
    QVERIFY(WindowFixture::waitForPassOf(w));
    const QStringList before = entriesOf(w);
    QCOMPARE(before,
             (QStringList {b + QStringLiteral("=Tool"), a + QStringLiteral("=a=b"), c + QStringLiteral("=C.vbp")}));
    // Row 1 is A, which has no executable yet. The mark must be there now for its absence after
    // the second load to mean anything.
    QCOMPARE(w.projectModel()->entryAt(1).subItem(StatusMark), pinned::kMarked);

    const QString saved = f.path(QStringLiteral("lists/saved.bset"));
    f.dialogs.fileAnswers = {saved};
    w.SaveCompileList();
    QCOMPARE(contentOf(saved), crlfLines(before));

    // Only keys and texts are stored: A's executable appears meanwhile, and
    // the loaded entry shows it.
    f.tree.executable(QStringLiteral("A"), ProjectTree::base() + 3600);
    // Emptying the window first makes sure that the rows compared afterwards come from the file
    // and are not left over from before.
    w.NewCompileList();
    QCOMPARE(w.projectModel()->count(), 0);
    w.LoadCompileList(saved);
    QVERIFY(WindowFixture::waitForPassOf(w));

    QCOMPARE(entriesOf(w), before);
    const ProjectEntry &entryA = w.projectModel()->entryAt(1);
    // The mark was there at the time of saving. Its absence shows that the state was evaluated
    // afresh from the disk and not stored in the list.
    QVERIFY(entryA.subItem(StatusMark).isEmpty());
    QCOMPARE(entryA.icon, EntryIcon::Present);
    QCOMPARE(entryA.subItem(Folder), f.tree.path(QStringLiteral("A")));
    QVERIFY(!entryA.subItem(ExecutableTime).isEmpty());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestListLoad::listFileLinesBecomeEntries_data()
{
    // The character @ stands for the folder of the projects, both in the content and in the
    // expected entries, because that folder is known only once the fixture exists.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("codePage"); // empty: the system's
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("key and text") << QByteArray("@/A/A.vbp=Tool\r\n@/B/B.vbp=B.vbp\r\n") << QString()
                                  << QStringList {"@/A/A.vbp=Tool", "@/B/B.vbp=B.vbp"};
    // Only the first equals sign divides a line: the key is @/A/A.vbp and the text is a=b.
    QTest::newRow("text holding =") << QByteArray("@/A/A.vbp=a=b\r\n") << QString() << QStringList {"@/A/A.vbp=a=b"};
    // A line without an equals sign is passed over in silence, and the entries after it still
    // load.
    QTest::newRow("blank and =-less lines") << QByteArray("\r\n@/A/A.vbp=A\r\nno equals sign\r\n\r\n@/B/B.vbp=B\r\n")
                                            << QString() << QStringList {"@/A/A.vbp=A", "@/B/B.vbp=B"};
    QTest::newRow("no entry line") << QByteArray("just text\r\n\r\n") << QString() << QStringList {};
    QTest::newRow("empty file") << QByteArray() << QString() << QStringList {};
    // The first line with a key wins and keeps its place: A stays in front with the text "first",
    // and "second" is dropped.
    QTest::newRow("repeated key") << QByteArray("@/A/A.vbp=first\r\n@/B/B.vbp=B\r\n@/A/A.vbp=second\r\n") << QString()
                                  << QStringList {"@/A/A.vbp=first", "@/B/B.vbp=B"};
    QTest::newRow("LF only") << QByteArray("@/A/A.vbp=A\n@/B/B.vbp=B\n") << QString()
                             << QStringList {"@/A/A.vbp=A", "@/B/B.vbp=B"};
    QTest::newRow("last line without line end")
        << QByteArray("@/A/A.vbp=A\r\n@/B/B.vbp=B") << QString() << QStringList {"@/A/A.vbp=A", "@/B/B.vbp=B"};
    // The mark wins over the configured code page.
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF@/A/A.vbp=名前\r\n") << QStringLiteral("CP932")
                                           << QStringList {QStringLiteral("@/A/A.vbp=名前")};
    // An entry does not need its file. The row stays in the list and is shown as missing.
    QTest::newRow("project that is gone")
        << QByteArray("@/Gone/Gone.vbp=Gone\r\n") << QString() << QStringList {"@/Gone/Gone.vbp=Gone"};
}

// Loads each content over a list that is already open, then checks the rows and what the window
// records about the file: its name, its folder, the recent files and the modified flag.
void TestListLoad::listFileLinesBecomeEntries()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, codePage);
    QFETCH(QStringList, expected);
    ListFixture f;
    // The setting has to be stored before f.load(), because the window configures the code page
    // while it loads.
    if (!codePage.isEmpty())
        f.storeSetting(QStringLiteral("CodePage"), codePage);
    f.tree.project(QStringLiteral("A"));
    f.tree.project(QStringLiteral("B"));
    const QString c = f.tree.project(QStringLiteral("C"));
    // This list is loaded first so that there is a row to replace. Without it the contents that
    // give no entries would pass even if the load did nothing.
    const QString earlier = f.writeList(QStringLiteral("earlier.bset"), {c + QStringLiteral("=C")});
    // The folder is put in as the bytes the file system uses for names, so the keys lead to the
    // real projects.
    const QString list = QDir::toNativeSeparators(f.lists.writeBytes(
        QStringLiteral("list.bset"), content.replace('@', QFile::encodeName(f.path(QStringLiteral("src"))))));
    frmComp &w = f.load();
    w.LoadCompileList(earlier);
    QVERIFY(WindowFixture::waitForPassOf(w));
    w.LoadCompileList(list);
    QVERIFY(WindowFixture::waitForPassOf(w));

    QCOMPARE(entriesOf(w), rooted(expected, f));
    // Every entry was evaluated as it came in.
    for (int row = 0; row < w.projectModel()->count(); ++row) {
        const ProjectEntry &entry = w.projectModel()->entryAt(row);
        // None of the projects has an executable, so one that exists needs compiling. Only the key
        // under Gone, which is never created, gives Missing.
        QCOMPARE(entry.icon, QFileInfo::exists(entry.key) ? EntryIcon::NeedsCompile : EntryIcon::Missing);
    }
    QCOMPARE(w.panel(QStringLiteral("FileName"))->text(), list);
    QCOMPARE(w.listPath(), f.path(QStringLiteral("lists")));
    // The newest list stands first, so the one loaded before it moves to second place.
    QCOMPARE(recentFiles(w), (QStringList {list, earlier}));
    QVERIFY(!w.listModified());
    QVERIFY(f.dialogs.messages.isEmpty());
}

// Reads a list in CP932 and writes it back, with Japanese characters in a key as well as in texts.
// The input consists of fixed bytes, so an error that reader and writer had in common would still
// show.
void TestListLoad::cp932ListWithJapanesePathsLoadsAndSavesBack()
{
    ListFixture f;
    f.storeSetting(QStringLiteral("CodePage"), QStringLiteral("CP932"));
    const QString nihon = f.tree.project(QStringLiteral("日本"));
    const QString plain = f.tree.project(QStringLiteral("Plain"));
    const QByteArray root = QFile::encodeName(f.path(QStringLiteral("src")));
    // Shift-JIS for 日本 and 名前, written out so the reader is checked
    // against known bytes, not against its own writer.
    const QByteArray sjisNihon("\x93\xFA\x96\x7B");
    // The last bytes of the two words, 0x7B and 0x4F, lie in the ASCII range. Code that took the
    // bytes one by one would see ordinary characters there instead of the second half of a pair.
    const QByteArray sjisNamae("\x96\xBC\x91\x4F");
    // The keys use the system's own separator so that they equal the paths the fixture gives and
    // can be compared as text.
    const char sep = QDir::separator().toLatin1();
    const QByteArray content = root + sep + sjisNihon + sep + sjisNihon + ".vbp=" + sjisNamae + "\r\n" + root + sep
        + "Plain" + sep + "Plain.vbp=" + sjisNihon + "\r\n";
    const QString list = f.lists.writeBytes(QStringLiteral("sjis.bset"), content);

    frmComp &w = f.load();
    w.LoadCompileList(list);
    QVERIFY(WindowFixture::waitForPassOf(w));
    QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.prompts().join(u'\n')));
    QCOMPARE(entriesOf(w), (QStringList {nihon + QStringLiteral("=名前"), plain + QStringLiteral("=日本")}));
    // The decoded key names the real project.
    QCOMPARE(w.projectModel()->entryAt(0).icon, EntryIcon::NeedsCompile);
    QCOMPARE(w.projectModel()->entryAt(0).subItem(Folder), f.tree.path(QStringLiteral("日本")));

    const QString back = f.path(QStringLiteral("lists/back.bset"));
    f.dialogs.fileAnswers = {back};
    w.SaveCompileList();
    // The comparison is made on bytes: the save has to use the configured code page too and must
    // end its lines with CR LF.
    QCOMPARE(contentOf(back), content);
}

void TestListLoad::missingListIsReportedAndChangesNothing_data()
{
    QTest::addColumn<QString>("target");
    // Empty when the file is not there; else why it cannot be read.
    QTest::addColumn<QString>("reason");
    // Only the file is absent here, its folder is there. The empty reason selects the message for
    // a missing list.
    QTest::newRow("no such file") << QStringLiteral("elsewhere/gone.bset") << QString();
    QTest::newRow("a folder") << QStringLiteral("elsewhere") << pinned::kReasonFolder;
#ifdef Q_OS_UNIX
    // The path exists and can be opened but is no regular file, so it needs a reason of its own.
    // It is absolute, and the test uses it as it stands.
    QTest::newRow("a device") << QStringLiteral("/dev/null") << pinned::kReasonNotAFile;
#endif
}

// A load that fails must leave the window as the previous list left it. The test records entries
// and recent files before the attempt and compares them after the one message.
void TestListLoad::missingListIsReportedAndChangesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    ListFixture f;
    // The folder must exist for both rows that name it: one uses it as the target itself, the
    // other looks for a file in it.
    QDir().mkpath(f.path(QStringLiteral("elsewhere")));
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));
    const QStringList entries = entriesOf(w);
    const QStringList recent = recentFiles(w);

    // A target such as /dev/null is taken as it is, while elsewhere/gone.bset is placed in the
    // fixture's folder.
    const QString missing = target.startsWith(u'/') ? target : f.path(target);
    w.LoadCompileList(missing);
    QVERIFY(WindowFixture::waitForPassOf(w));

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt,
             reason.isEmpty()
                 ? missingMessage(missing)
                 : pinned::kCannotReadList + QDir::toNativeSeparators(missing) + QStringLiteral(")\n") + reason);
    QCOMPARE(f.dialogs.messages[0].flags, mb::Exclamation);
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("vbfleet"));
    QVERIFY(f.everythingOwnedByWindow());
    QCOMPARE(entriesOf(w), entries);
    QCOMPARE(w.panel(QStringLiteral("FileName"))->text(), start);
    QCOMPARE(w.listPath(), f.path(QStringLiteral("lists")));
    // A path that could not be loaded must not enter the recent files either.
    QCOMPARE(recentFiles(w), recent);
}

void TestListLoad::listTheUserMayNotReadIsReportedAndChangesNothing()
{
#ifndef Q_OS_UNIX
    QSKIP("file permissions are POSIX ones");
#else
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    // The same project with another text: had the file been read after all, the entry would end in
    // "=other" instead of "=A".
    const QString locked = f.writeList(QStringLiteral("locked.bset"), {a + QStringLiteral("=other")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));
    const QStringList recent = recentFiles(w);

    // Root reads every file; the load runs as an ordinary user instead (the
    // effective user only, so the test can take root back).
    const bool root = ::geteuid() == 0;
    // The right to execute a folder lets other users pass through it to a file whose name they
    // know.
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(f.dir.path(), open));
    // Both folders are opened up. Otherwise an ordinary user would be stopped on the way, and the
    // test would not reach the permissions of the file itself.
    QVERIFY(QFile::setPermissions(f.path(QStringLiteral("lists")), open));
    // The owner loses the right to read as well, so the file is also closed to the test when it
    // does not run as root.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    if (root && ::seteuid(65534) != 0)
        QSKIP("cannot act as an ordinary user here");
    w.LoadCompileList(locked);
    QVERIFY(WindowFixture::waitForPassOf(w));
    // Under root the file belongs to root, so the effective user has to be root again before the
    // permissions can be changed back below.
    if (root)
        QCOMPARE(::seteuid(0), 0);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QCOMPARE(f.dialogs.messages.size(), 1);
    // Only the start is compared, because the reason after it may differ from system to system.
    QVERIFY2(f.dialogs.messages[0].prompt.startsWith(pinned::kCannotReadList + locked + QStringLiteral(")\n")),
             qPrintable(f.dialogs.messages[0].prompt));
    // The reason is there, not only the file name.
    QVERIFY(f.dialogs.messages[0].prompt.size()
            > QStringLiteral("コンパイルリストを読み込めません()\n").size() + locked.size());
    QCOMPARE(f.dialogs.messages[0].flags, mb::Exclamation);
    QVERIFY(f.everythingOwnedByWindow());
    QCOMPARE(entriesOf(w), QStringList {a + QStringLiteral("=A")});
    QCOMPARE(w.panel(QStringLiteral("FileName"))->text(), start);
    QCOMPARE(recentFiles(w), recent);

    // The next save offers the list that is shown, not the one that failed.
    f.dialogs.fileAnswers = {std::nullopt};
    // The answer std::nullopt cancels the dialog, so nothing is written and only the name it
    // offered is looked at.
    w.SaveCompileList();
    QCOMPARE(f.dialogs.fileDialogs.last().state.fileName, start);
#endif
}

// Bytes without a character in the code page can be shown but not written back. The load therefore
// warns and keeps the entries, whereas the save refuses as long as such an entry is in the list.
void TestListLoad::undecodableFilesAreReportedOnceAndNotSaved()
{
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    // A project whose form name CP932 has no character for.
    const QString b
        = f.tree.writeBytes(QStringLiteral("B/B.vbp"), "Type=Exe\r\nForm=\xEB\x40.frm\r\nExeName32=\"B.exe\"\r\n");
    const QByteArray root = QFile::encodeName(f.path(QStringLiteral("src")));
    // The second key holds such bytes too.
    const QByteArray content
        = QFile::encodeName(a) + "=A\r\n" + root + "/\xEC\x40/C.vbp=C\r\n" + QFile::encodeName(b) + "=B\r\n";
    const QString list = QDir::toNativeSeparators(f.lists.writeBytes(QStringLiteral("odd.bset"), content));
    frmComp &w = f.load();
    w.LoadCompileList(list);
    QVERIFY(WindowFixture::waitForPassOf(w));

    // One box for the whole load, naming the list, the code page and the setting.
    QCOMPARE(f.dialogs.messages.size(), 1);
    const QString said = f.dialogs.messages[0].prompt;
    // Two files hold such bytes, the list and the project B. The message names the list and counts
    // B as the one other, hence others(1).
    QVERIFY2(said.contains(list) && said.contains(QStringLiteral("CP932"))
                 && said.contains(QStringLiteral("「CodePage」")) && said.contains(pinned::others(1)),
             qPrintable(said));
    QCOMPARE(f.dialogs.messages[0].flags, mb::Exclamation);
    QVERIFY(f.everythingOwnedByWindow());
    // The entries stay.
    QCOMPARE(w.projectModel()->count(), 3);
    QCOMPARE(w.fileName(), list);

    // Saving would put U+FFFD where the bytes were: refused, naming the entry.
    const QString key = w.projectModel()->entryAt(1).key;
    // The bytes in the second key have become U+FFFD, which no longer tells what they were.
    QVERIFY(key.contains(QChar::ReplacementCharacter));
    w.setListModified(true);
    // Both targets must be refused: the list's own file, whose bytes would be lost, and a new
    // file, which would receive a wrong key.
    for (const QString &target : {list, f.path(QStringLiteral("lists/copy.bset"))}) {
        f.dialogs.messages.clear();
        f.dialogs.fileAnswers = {target};
        w.SaveCompileList();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY2(f.dialogs.messages[0].prompt.contains(key), qPrintable(f.dialogs.messages[0].prompt));
    }
    // After both attempts the list is unchanged, no copy exists, and the window still counts as
    // modified under its old name.
    QCOMPARE(contentOf(list), content);
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("lists/copy.bset"))));
    QVERIFY(w.listModified());
    QCOMPARE(w.fileName(), list);

    // A project alone is reported by its own name.
    const QString onlyProject = f.writeList(QStringLiteral("plain.bset"), {b + QStringLiteral("=B")});
    f.dialogs.messages.clear();
    f.dialogs.answers = {mb::No};
    w.LoadCompileList(onlyProject);
    QVERIFY(WindowFixture::waitForPassOf(w));
    QCOMPARE(f.dialogs.messages.size(), 1);
    // This list can be decoded in full, so B is the only file to report. It is named itself, and
    // the part about others is left out.
    QVERIFY2(f.dialogs.messages[0].prompt.contains(b) && !f.dialogs.messages[0].prompt.contains(pinned::kOthers),
             qPrintable(f.dialogs.messages[0].prompt));
}

void TestListLoad::relativeListPathIsMadeAbsolute_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::newRow("command line") << true;
    QTest::newRow("load") << false;
}

// A relative name can come from the command line or from a direct load. Either way the window must
// keep the absolute path, since the current directory may be a different one when the name is used
// again.
void TestListLoad::relativeListPathIsMadeAbsolute()
{
    QFETCH(bool, commandLine);
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString list = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    const QString other = f.writeList(QStringLiteral("other.bset"), {a + QStringLiteral("=A")});
    const QString cwd = QDir::currentPath();
    // The guard also runs when a check fails. Being declared after the fixture it is destroyed
    // first, so the process has left the fixture's folder before the fixture goes away.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(cwd); });
    QVERIFY(QDir::setCurrent(f.path(QStringLiteral("lists"))));
    // The command line is read during f.load(), so it has to be in place before; the other case
    // loads by itself afterwards.
    if (commandLine)
        f.context.commandLine = QStringLiteral("start.bset");
    frmComp &w = f.load();
    if (!commandLine)
        w.LoadCompileList(QStringLiteral("./start.bset"));
    QVERIFY(WindowFixture::waitForPassOf(w));

    QCOMPARE(w.fileName(), list);
    QCOMPARE(recentFiles(w), QStringList {list});
    // Evaluating leaves the current directory alone; the remembered path
    // names the list wherever it is later.
    QCOMPARE(QDir::toNativeSeparators(QDir::currentPath()), f.path(QStringLiteral("lists")));
    // There is no start.bset in src/A. A name remembered as relative would lead nowhere from here.
    QVERIFY(QDir::setCurrent(f.path(QStringLiteral("src/A"))));
    w.LoadCompileList(other);
    QVERIFY(WindowFixture::waitForPassOf(w));
    f.dialogs.messages.clear();
    // The list loaded last is first among the recent files, so the second item is start.bset.
    w.menuItem_Click(MenuItem::FileRecent2);
    QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.prompts().join(u'\n')));
    QCOMPARE(w.fileName(), list);
    QCOMPARE(entriesOf(w), QStringList {a + QStringLiteral("=A")});
}

// Relative keys are looked up from the folder of the list, not from the current directory, yet
// remain in the entries as they were written. Loading, refreshing, compiling and saving are each
// checked for this.
void TestListLoad::relativeKeysResolveAgainstTheListsFolder()
{
    ListFixture f;
    f.tree.project(QStringLiteral("A"));
    f.tree.project(QStringLiteral("B"));
    // As written on Windows beside the projects: after A is evaluated its
    // folder is current, where "..\src\B" names nothing.
    const QByteArray content = "..\\src\\A\\A.vbp=A\r\n..\\src\\B\\B.vbp=B\r\n../src/A/A.vbp=again\r\n";
    const QString list = f.lists.writeBytes(QStringLiteral("rel.bset"), content);
    frmComp &w = f.load();
    w.LoadCompileList(list);
    QVERIFY(WindowFixture::waitForPassOf(w));

    QStringList entries = {QStringLiteral("..\\src\\A\\A.vbp=A"), QStringLiteral("..\\src\\B\\B.vbp=B")};
    QByteArray saved = "..\\src\\A\\A.vbp=A\r\n..\\src\\B\\B.vbp=B\r\n";
#ifndef Q_OS_WIN
    // Windows takes "/" for "\": only there does the third line name A again.
    entries.append(QStringLiteral("../src/A/A.vbp=again"));
    saved = content;
#endif
    QCOMPARE(entriesOf(w), entries);
    // Used before and after the current directory moves. A failed check ends only the lambda, but
    // Qt Test still records the test as failed.
    const auto checkFound = [&] {
        for (int row = 0; row < w.projectModel()->count(); ++row) {
            const ProjectEntry &entry = w.projectModel()->entryAt(row);
            QVERIFY2(entry.icon == EntryIcon::NeedsCompile, qPrintable(entry.key));
        }
        // The folder column shows the resolved path, although the key in the same row is still the
        // relative one.
        QCOMPARE(w.projectModel()->entryAt(1).subItem(Folder),
                 QDir::toNativeSeparators(f.tree.path(QStringLiteral("B"))));
    };
    checkFound();
    // Still from the list's folder once the current directory has moved on.
    QVERIFY(QDir::setCurrent(f.path(QStringLiteral("src/B"))));
    // From src/B the key ..\src\B\B.vbp would mean src/src/B/B.vbp, which does not exist. The
    // refresh finds B only if it starts from the lists folder.
    w.RefreshAllProjects();
    QVERIFY(WindowFixture::waitForPassOf(w));
    checkFound();

    // The run compiles the files the keys name.
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());
    // The executable turns up under the real folder of B, so the run resolved the key in the same
    // way as the display did.
    QVERIFY(QFileInfo::exists(f.tree.path(QStringLiteral("B/bin/B.exe"))));

    // Saved back as written.
    const QString back = f.path(QStringLiteral("lists/back.bset"));
    f.dialogs.fileAnswers = {back};
    w.SaveCompileList();
    // The keys go back as they were read, neither made absolute nor given other separators.
    QCOMPARE(contentOf(back), saved);
}

void TestListLoad::commandLineNamesOneList_data()
{
    // %1 stands for the list's path, which holds a space as shell paths do.
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("loads");
    QTest::newRow("quoted path") << QStringLiteral("\"%1\"") << true;
    QTest::newRow("bare path") << QStringLiteral("%1") << true;
    // Without quotes nothing separates the path from the further word, as the path itself holds a
    // space.
    QTest::newRow("path and a further word") << QStringLiteral("%1 extra") << false;
    QTest::newRow("quoted path and a further word") << QStringLiteral("\"%1\" extra") << false;
}

// The list is named only through the command line and is taken up during f.load(), so the test
// makes no load call of its own.
void TestListLoad::commandLineNamesOneList()
{
    QFETCH(QString, commandLine);
    QFETCH(bool, loads);
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString list = f.writeList(QStringLiteral("my list.bset"), {a + QStringLiteral("=A")});
    f.context.commandLine = commandLine.arg(list);
    frmComp &w = f.load();

    if (loads) {
        QVERIFY(f.dialogs.messages.isEmpty());
        QCOMPARE(entriesOf(w), QStringList {a + QStringLiteral("=A")});
        QCOMPARE(w.fileName(), list);
        QCOMPARE(w.listPath(), f.path(QStringLiteral("lists")));
    } else {
        // The whole text, a leading quote apart, is taken as one path.
        QString path = f.context.commandLine;
        // For "my list.bset" extra, quotes included, the path becomes my list.bset" extra: only
        // the first quote goes, the inner one stays and shows in the message.
        if (path.startsWith(u'"'))
            path.remove(0, 1);
        QCOMPARE(f.dialogs.prompts(), QStringList {missingMessage(path)});
        QCOMPARE(w.projectModel()->count(), 0);
        // A list that was not found leaves no name behind in the window.
        QVERIFY(w.fileName().isEmpty());
    }
}

void TestListLoad::openDialogLoadsTheChosenList()
{
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString b = f.tree.project(QStringLiteral("B"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    // The second list lies in another folder, so that the dialogs below can show which folder they
    // start from.
    const QString other = ShownTree(f.path(QStringLiteral("elsewhere")))
                              .write(QStringLiteral("other.bset"), {b + QStringLiteral("=B")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));

    f.dialogs.fileAnswers = {other};
    // Goes through the menu as a user would; the queued name is what the dialog returns.
    w.menuItem_Click(MenuItem::FileOpen);

    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    const FileDialogState &open = f.dialogs.fileDialogs[0].state;
    QCOMPARE(open.flags, fd::HideReadOnly | fd::PathMustExist | fd::FileMustExist);
    QCOMPARE(open.filter, QStringLiteral("コンパイルリスト(*.bset) | *.bset | VisualBasicｸﾞﾙｰﾌﾟ(*.vbg) | *.vbg"));
    QCOMPARE(open.title, pinned::kOpenListTitle);
    QCOMPARE(open.initialDir, f.path(QStringLiteral("lists")));
    // The dialog offers the full path of the list that is open, next to the folder it lies in.
    QCOMPARE(open.fileName, start);
    QCOMPARE(f.dialogs.fileDialogs[0].mode, FileDialogMode::Open);
    QVERIFY(f.everythingOwnedByWindow());

    QCOMPARE(entriesOf(w), QStringList {b + QStringLiteral("=B")});
    // The rows were just read from the file and there is nothing to save yet, so the panel is
    // disabled.
    QVERIFY(!w.panel(QStringLiteral("Save"))->isEnabled());
    QCOMPARE(w.panel(QStringLiteral("FileName"))->text(), other);
    QCOMPARE(recentFiles(w), (QStringList {other, start}));

    // The next dialog starts in the loaded file's folder; cancelling it
    // changes nothing.
    w.menuItem_Click(MenuItem::FileOpen);
    QCOMPARE(f.dialogs.fileDialogs.size(), 2);
    // The start folder has moved from lists to elsewhere, following the file loaded last.
    QCOMPARE(f.dialogs.fileDialogs[1].state.initialDir, f.path(QStringLiteral("elsewhere")));
    QCOMPARE(f.dialogs.fileDialogs[1].state.fileName, other);
    QCOMPARE(entriesOf(w), QStringList {b + QStringLiteral("=B")});
    QCOMPARE(w.fileName(), other);
    QCOMPARE(recentFiles(w), (QStringList {other, start}));
    QVERIFY(f.dialogs.messages.isEmpty());
}

int main(int argc, char **argv)
{
    // The window needs a platform; a headless run must not need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestListLoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listload.moc"

// Saving compile lists from the window, and the save question before a
// modified list goes.
#include "ListWindowFixture.h"

class TestListSave : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void listIsSavedInTheEncodingItWasRead_data();
    void listIsSavedInTheEncodingItWasRead();
    void saveWritesExactlyTheChosenName();
    void emptyListSavesAsEmptyFile();
    void failedSaveKeepsTheDocument_data();
    void failedSaveKeepsTheDocument();
    void modifiedListAsksBeforeItGoes_data();
    void modifiedListAsksBeforeItGoes();
    void cleanListGoesWithoutAQuestion_data();
    void cleanListGoesWithoutAQuestion();
};

void TestListSave::cleanup()
{
    // A window configures the process-wide code page at its load.
    TextCodec::configure(QString());
}

void TestListSave::listIsSavedInTheEncodingItWasRead_data()
{
    QTest::addColumn<QString>("codePage"); // the "CodePage" setting
    QTest::addColumn<QByteArray>("prefix"); // what comes before the lines
    QTest::addColumn<int>("written"); // the code page of the lines; 0: no list is loaded

    QTest::newRow("UTF-8 without mark") << QString() << QByteArray() << 65001;
    QTest::newRow("UTF-8 without mark, CP932 set") << QStringLiteral("CP932") << QByteArray() << 65001;
    QTest::newRow("UTF-8 with mark") << QString() << QByteArray("\xEF\xBB\xBF") << 65001;
    QTest::newRow("CP932, nothing set") << QString() << QByteArray() << 932;
    QTest::newRow("new list") << QString() << QByteArray() << 0;
    QTest::newRow("new list, CP950 set") << QStringLiteral("CP950") << QByteArray() << 0;
}

void TestListSave::listIsSavedInTheEncodingItWasRead()
{
    QFETCH(QString, codePage);
    QFETCH(QByteArray, prefix);
    QFETCH(int, written);
    ListFixture f;
    if (!codePage.isEmpty())
        f.storeSetting(QStringLiteral("CodePage"), codePage);
    // Japanese folders, as lists written on Linux and on Windows have them.
    const QString juchu = f.tree.project(QStringLiteral("業務/受注"));
    const QString kyotsu = f.tree.project(QStringLiteral("業務/共通"));
    const QString text = juchu + QStringLiteral("=受注.vbp\r\n") + kyotsu + QStringLiteral("=共通\r\n");
    frmComp &w = f.load();

    QByteArray expected;
    if (written == 0) {
        // A new list goes out in the legacy code page, so Windows tools read it.
        f.dialogs.fileAnswers = {juchu, kyotsu};
        w.AddProjectsDialog();
        QVERIFY(WindowFixture::waitForPassOf(w));
        w.AddProjectsDialog();
        QVERIFY(WindowFixture::waitForPassOf(w));
        const int legacy = codePage.isEmpty() ? 932 : TextCodec::codePageFromName(codePage);
        expected = codepage::encode(
            legacy, QString(juchu + QStringLiteral("=受注.vbp\r\n") + kyotsu + QStringLiteral("=共通.vbp\r\n")));
    } else {
        expected = prefix + (written == 65001 ? text.toUtf8() : codepage::encode(written, text));
        w.LoadCompileList(f.lists.writeBytes(QStringLiteral("list.bset"), expected));
        QVERIFY(WindowFixture::waitForPassOf(w));
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.prompts().join(u'\n')));
        QCOMPARE(w.projectModel()->entryAt(0).icon, EntryIcon::NeedsCompile); // the key named the real file
    }

    const QString back = f.path(QStringLiteral("lists/back.bset"));
    f.dialogs.fileAnswers = {back};
    w.SaveCompileList();
    QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.prompts().join(u'\n')));
    QCOMPARE(contentOf(back), expected);
}

void TestListSave::saveWritesExactlyTheChosenName()
{
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString b = f.tree.project(QStringLiteral("B"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    QDir().mkpath(f.path(QStringLiteral("out")));
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));
    const auto drop = fileDrop({b});
    w.AddDroppedProjects(drop.get());
    QVERIFY(WindowFixture::waitForPassOf(w));
    QVERIFY(w.listModified());
    const QStringList recent = recentFiles(w);

    const QString target = f.path(QStringLiteral("out/plain"));
    f.dialogs.fileAnswers = {target};
    w.SaveCompileList();

    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    const FileDialogState &save = f.dialogs.fileDialogs[0].state;
    QCOMPARE(save.flags, fd::HideReadOnly | fd::PathMustExist | fd::CreatePrompt | fd::NoReadOnlyReturn);
    QCOMPARE(save.filter, QStringLiteral("ｺﾝﾊﾟｲﾙﾘｽﾄ(*.bset) | *.bset"));
    QCOMPARE(save.title, pinned::kSaveListTitle);
    QCOMPARE(save.initialDir, f.path(QStringLiteral("lists")));
    QCOMPARE(save.fileName, start);
    QCOMPARE(f.dialogs.fileDialogs[0].mode, FileDialogMode::Save);
    QVERIFY(f.everythingOwnedByWindow());

    QCOMPARE(contentOf(target), crlfLines({a + QStringLiteral("=A"), b + QStringLiteral("=B.vbp")}));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral(".bset")));
    QCOMPARE(w.fileName(), target);
    QCOMPARE(w.listPath(), f.path(QStringLiteral("out")));
    QVERIFY(!w.listModified());
    QCOMPARE(recentFiles(w), recent);

    // Saving again asks for the name again, offers the current one, and
    // replaces the file without a question.
    w.projectList()->setSelected(0, true);
    w.RemoveSelectedProjects();
    f.dialogs.fileAnswers = {target};
    w.SaveCompileList();
    QCOMPARE(f.dialogs.fileDialogs.size(), 2);
    QCOMPARE(f.dialogs.fileDialogs[1].state.fileName, target);
    QCOMPARE(f.dialogs.fileDialogs[1].state.initialDir, f.path(QStringLiteral("out")));
    QCOMPARE(contentOf(target), crlfLines({b + QStringLiteral("=B.vbp")}));
    QVERIFY(!w.listModified());
    QVERIFY(f.dialogs.messages.isEmpty());

    // A cancelled dialog writes nothing and keeps the list modified.
    w.projectList()->setSelected(0, true);
    w.RemoveSelectedProjects();
    w.SaveCompileList();
    QCOMPARE(contentOf(target), crlfLines({b + QStringLiteral("=B.vbp")}));
    QVERIFY(w.listModified());
}

void TestListSave::emptyListSavesAsEmptyFile()
{
    ListFixture f;
    const QString old = f.writeList(QStringLiteral("old.bset"), {QStringLiteral("/x/X.vbp=X")});
    frmComp &w = f.load();
    f.dialogs.fileAnswers = {old};
    w.SaveCompileList();
    QVERIFY(QFileInfo::exists(old));
    QCOMPARE(QFileInfo(old).size(), 0);
    QCOMPARE(w.fileName(), old);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestListSave::failedSaveKeepsTheDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder that does not exist") << "missing folder";
    QTest::newRow("read-only existing file") << "read-only";
    QTest::newRow("existing file on a full disk") << "full disk";
}

void TestListSave::failedSaveKeepsTheDocument()
{
    QFETCH(QString, kind);
    const bool readOnlyFile = kind == u"read-only";
    const bool fullDisk = kind == u"full disk";
#ifdef Q_OS_UNIX
    if (readOnlyFile && geteuid() == 0)
        QSKIP("root may write to read-only files");
#endif
    std::unique_ptr<TinyDisk> disk;
    if (fullDisk) {
        disk = std::make_unique<TinyDisk>(64 * 1024);
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->reason()));
    }
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString b = f.tree.project(QStringLiteral("B"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    QString target = f.path(QStringLiteral("nowhere/x.bset"));
    if (readOnlyFile) {
        target = ProjectTree(f.path(QStringLiteral("locked")))
                     .write(QStringLiteral("ro.bset"), {QStringLiteral("old=content")});
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    } else if (fullDisk) {
        target = disk->filePath(QStringLiteral("list.bset"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("/p/old.vbp=old\r\n") > 0);
        old.close();
        QVERIFY(disk->fill() > 0);
    }
    const QByteArray oldContent = contentOf(target);
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));
    const auto drop = fileDrop({b});
    w.AddDroppedProjects(drop.get());
    QVERIFY(WindowFixture::waitForPassOf(w));
    const QStringList entries = entriesOf(w);

    f.dialogs.fileAnswers = {target};
    w.SaveCompileList();

    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages[0].prompt.contains(target), qPrintable(f.dialogs.messages[0].prompt));
    QCOMPARE(f.dialogs.messages[0].flags, mb::Exclamation);
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("vbfleet"));
    QVERIFY(f.everythingOwnedByWindow());
    QCOMPARE(contentOf(target), oldContent);
    QCOMPARE(QFileInfo::exists(target), readOnlyFile || fullDisk);
    QCOMPARE(entriesOf(w), entries);
    QCOMPARE(w.fileName(), start);
    QCOMPARE(w.listPath(), f.path(QStringLiteral("lists")));
    QVERIFY(w.listModified());

    if (readOnlyFile)
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestListSave::modifiedListAsksBeforeItGoes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    // How the save dialog that Yes brings up ends: "" cancelled, "ok"
    // written, "fails" chosen in a folder that does not exist.
    QTest::addColumn<QString>("save");
    QTest::addColumn<bool>("goesOn");

    struct Case {
        const char *name;
        int answer;
        const char *save;
        bool goesOn;
    };
    const Case cases[] = {
        {"cancel", mb::Cancel, "", false},
        {"no", mb::No, "", true},
        {"yes", mb::Yes, "ok", true},
        // Yes means "keep my changes": a cancelled save dialog cancels the
        // whole command instead of throwing them away.
        {"yes, save dialog cancelled", mb::Yes, "", false},
        // A write that failed keeps the changes rather than throwing them away.
        {"yes, write fails", mb::Yes, "fails", false},
    };
    for (const char *command : {"new", "open", "recent file", "close box", "exit"}) {
        for (const Case &c : cases) {
            QTest::addRow("%s, %s", command, c.name)
                << QString::fromLatin1(command) << c.answer << QString::fromLatin1(c.save) << c.goesOn;
        }
    }
}

void TestListSave::modifiedListAsksBeforeItGoes()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(QString, save);
    QFETCH(bool, goesOn);
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString b = f.tree.project(QStringLiteral("B"));
    const QString d = f.tree.project(QStringLiteral("D"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    const QString other = f.writeList(QStringLiteral("other.bset"), {d + QStringLiteral("=D")});
    const QString saved = f.path(QStringLiteral("lists/saved.bset"));
    frmComp &w = f.load();
    w.LoadCompileList(other);
    QVERIFY(WindowFixture::waitForPassOf(w));
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));
    const QStringList recent = recentFiles(w);
    const auto drop = fileDrop({b});
    w.AddDroppedProjects(drop.get());
    QVERIFY(WindowFixture::waitForPassOf(w));
    const QStringList modified = entriesOf(w);

    f.dialogs.answers = {answer};
    QStringList expectedDialogs;
    if (answer == mb::Yes) {
        expectedDialogs.append(pinned::kSaveListTitle);
        if (save == u"ok")
            f.dialogs.fileAnswers.append(saved);
        else if (save == u"fails")
            f.dialogs.fileAnswers.append(f.path(QStringLiteral("nowhere/saved.bset")));
        else
            f.dialogs.fileAnswers.append(std::nullopt);
    }
    if (command == u"open") {
        f.dialogs.fileAnswers.append(other);
        if (goesOn)
            expectedDialogs.append(pinned::kOpenListTitle);
    }

    if (command == u"new")
        w.NewCompileList();
    else if (command == u"open")
        w.menuItem_Click(MenuItem::FileOpen);
    else if (command == u"recent file")
        w.menuItem_Click(MenuItem::FileRecent2);
    else if (command == u"exit")
        w.menuItem_Click(MenuItem::FileExit);
    else
        w.close();

    QVERIFY(!f.dialogs.messages.isEmpty());
    QCOMPARE(f.dialogs.messages[0].prompt, pinned::kSaveQuestion);
    QCOMPARE(f.dialogs.messages[0].flags, mb::YesNoCancel | mb::Information);
    QCOMPARE(f.dialogs.messages[0].title, QString());
    QCOMPARE(f.dialogs.messages.size(), save == u"fails" ? 2 : 1);
    QVERIFY(f.everythingOwnedByWindow());
    QCOMPARE(dialogTitles(f.dialogs), expectedDialogs);
    if (save == u"ok")
        QCOMPARE(contentOf(saved), crlfLines(modified));
    else
        QVERIFY(!QFileInfo::exists(saved));

    if (!goesOn) {
        QCOMPARE(entriesOf(w), modified);
        QVERIFY(w.listModified());
        QCOMPARE(w.fileName(), start);
        QCOMPARE(w.panel(QStringLiteral("FileName"))->text(), start);
        QCOMPARE(recentFiles(w), recent);
        QVERIFY(w.isVisible());
        return;
    }
    QVERIFY(!w.listModified());
    if (command == u"new") {
        QCOMPARE(w.projectModel()->count(), 0);
        QVERIFY(w.fileName().isEmpty());
    } else if (command == u"open" || command == u"recent file") {
        QCOMPARE(entriesOf(w), QStringList {d + QStringLiteral("=D")});
        QCOMPARE(w.fileName(), other);
    } else {
        QVERIFY(!w.isVisible());
    }
}

void TestListSave::cleanListGoesWithoutAQuestion_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("new") << QStringLiteral("new");
    QTest::newRow("open") << QStringLiteral("open");
    QTest::newRow("recent file") << QStringLiteral("recent file");
}

void TestListSave::cleanListGoesWithoutAQuestion()
{
    QFETCH(QString, command);
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString d = f.tree.project(QStringLiteral("D"));
    const QString other = f.writeList(QStringLiteral("other.bset"), {d + QStringLiteral("=D")});
    const QString start
        = QDir::toNativeSeparators(ProjectTree(f.path(QStringLiteral("elsewhere")))
                                       .write(QStringLiteral("start.bset"), {a + QStringLiteral("=A")}));
    frmComp &w = f.load();
    w.LoadCompileList(other);
    QVERIFY(WindowFixture::waitForPassOf(w));
    w.LoadCompileList(start);
    QVERIFY(WindowFixture::waitForPassOf(w));
    QCOMPARE(recentFiles(w), (QStringList {start, other}));

    if (command == u"new") {
        w.menuItem_Click(MenuItem::FileNew);
        QCOMPARE(w.projectModel()->count(), 0);
        QVERIFY(w.fileName().isEmpty());
        QCOMPARE(w.listPath(), f.path(QStringLiteral("elsewhere")));
    } else {
        if (command == u"open") {
            f.dialogs.fileAnswers = {other};
            w.menuItem_Click(MenuItem::FileOpen);
        } else {
            w.menuItem_Click(MenuItem::FileRecent2);
        }
        QCOMPARE(entriesOf(w), QStringList {d + QStringLiteral("=D")});
        QCOMPARE(w.fileName(), other);
        QCOMPARE(recentFiles(w), (QStringList {other, start}));
    }
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(!w.listModified());
}

int main(int argc, char **argv)
{
    // The window needs a platform; a headless run must not need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestListSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listsave.moc"

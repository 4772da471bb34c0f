// The window's compile list commands: loading and saving lists, the save
// question, and adding, removing and sorting projects, on real files.
#include "ProjectTree.h"
#include "TinyDisk.h"
#include "WindowFixture.h"

#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "list/ProjectListModel.h"
#include "text/CodePage.h"
#include "text/TextCodec.h"

#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace vbfleet;

namespace {
const QString kSaveQuestion = QStringLiteral("コンパイルリストを保存しますか？");
const QString kAllConfirm = QStringLiteral("全てのプロジェクトをコンパイルします");
const QString kRunComplete = QStringLiteral("コンパイル終了しました");
const QString kOpenTitle = QStringLiteral("コンパイルリスト読込み");
const QString kSaveTitle = QStringLiteral("コンパイルリスト保存");

QString missingMessage(const QString &path)
{
    return QStringLiteral("ファイルが有りません(") + path + u')';
}

// Passes everything on to the scripted service and notes who owns each box,
// so a test can tell that the window, not some other widget, asked.
class OwnerSpy : public DialogService
{
public:
    explicit OwnerSpy(DialogService &inner)
        : m_inner(inner)
    {
    }

    QList<QWidget *> owners;

    int messageBox(QWidget *owner, const QString &prompt, int flags, const QString &title) override
    {
        owners.append(owner);
        return m_inner.messageBox(owner, prompt, flags, title);
    }
    void aboutBox(QWidget *owner, const AppIdentity &identity) override
    {
        owners.append(owner);
        m_inner.aboutBox(owner, identity);
    }
    bool runFileDialog(QWidget *owner, FileDialogState &dialog, FileDialogMode mode) override
    {
        owners.append(owner);
        return m_inner.runFileDialog(owner, dialog, mode);
    }

private:
    DialogService &m_inner;
};

// The fixture's files under the names the window shows for them: with native
// separators, as Windows dialogs, drops and lists name them.
class ShownTree : public ProjectTree
{
public:
    using ProjectTree::ProjectTree;

    QString path(const QString &relative) const { return QDir::toNativeSeparators(ProjectTree::path(relative)); }
    QString write(const QString &relative, const QStringList &lines, qint64 time = base(),
                  const QByteArray &lineEnd = "\r\n")
    {
        return QDir::toNativeSeparators(ProjectTree::write(relative, lines, time, lineEnd));
    }
    QString writeBytes(const QString &relative, const QByteArray &bytes, qint64 time = base())
    {
        return QDir::toNativeSeparators(ProjectTree::writeBytes(relative, bytes, time));
    }
    QString project(const QString &name, qint64 time = base(), const QStringList &extra = {})
    {
        return QDir::toNativeSeparators(ProjectTree::project(name, time, extra));
    }
};

// A window with the stand-in compiler (so the load asks nothing), projects
// under "src" and compile lists under "lists".
class ListFixture : public WindowFixture
{
public:
    ListFixture()
        : tree(path(QStringLiteral("src")))
        , lists(path(QStringLiteral("lists")))
        , spy(dialogs)
    {
        context.dialogs = &spy;
        useStandInCompiler();
    }

    QString path(const QString &relative) const { return QDir::toNativeSeparators(WindowFixture::path(relative)); }

    QString writeList(const QString &name, const QStringList &lines) { return lists.write(name, lines); }

    bool everythingOwnedByWindow() const
    {
        for (QWidget *owner : spy.owners) {
            if (owner != window.get())
                return false;
        }
        return true;
    }

    ShownTree tree;
    ShownTree lists;
    OwnerSpy spy;
};

// "key=text" of every entry, in list order.
QStringList entriesOf(const frmComp &w)
{
    QStringList lines;
    for (int row = 0; row < w.projectModel()->count(); ++row)
        lines.append(w.projectModel()->entryAt(row).key + u'=' + w.projectModel()->entryAt(row).text);
    return lines;
}

QStringList textsOf(const frmComp &w)
{
    QStringList texts;
    for (int row = 0; row < w.projectModel()->count(); ++row)
        texts.append(w.projectModel()->entryAt(row).text);
    return texts;
}

// The recent compile lists as the File menu shows them.
QStringList recentFiles(const frmComp &w)
{
    QStringList files;
    for (MenuItem recent : MainMenus::kRecentItems) {
        const QAction *item = w.menuItem(recent);
        if (item->isVisible())
            files.append(item->text());
    }
    return files;
}

QStringList dialogTitles(const ScriptedDialogService &dialogs)
{
    QStringList titles;
    for (const ScriptedDialogService::FileDialog &d : dialogs.fileDialogs)
        titles.append(d.state.title);
    return titles;
}

QByteArray crlfLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

std::unique_ptr<QMimeData> fileDrop(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

// Table cells name files below the fixture's folder as "@/...".
QString rooted(QString text, const ListFixture &f)
{
    return text.replace(u'@', f.path(QStringLiteral("src")));
}

// The same as a file dialog or a drop names it.
QStringList shown(QStringList paths)
{
    for (QString &path : paths)
        path = QDir::toNativeSeparators(path);
    return paths;
}

QStringList rooted(QStringList lines, const ListFixture &f)
{
    for (QString &line : lines)
        line = rooted(line, f);
    return lines;
}
} // namespace

class TestListCommands : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    // loading and saving
    void savedListLoadsBackInTheSameOrder();
    void listFileLinesBecomeEntries_data();
    void listFileLinesBecomeEntries();
    void cp932ListWithJapanesePathsLoadsAndSavesBack();
    void missingListIsReportedAndChangesNothing_data();
    void missingListIsReportedAndChangesNothing();
    void listTheUserMayNotReadIsReportedAndChangesNothing();
    void listIsSavedInTheEncodingItWasRead_data();
    void listIsSavedInTheEncodingItWasRead();
    void undecodableFilesAreReportedOnceAndNotSaved();
    void relativeListPathIsMadeAbsolute_data();
    void relativeListPathIsMadeAbsolute();
    void relativeKeysResolveAgainstTheListsFolder();
    void commandLineNamesOneList_data();
    void commandLineNamesOneList();
    void openDialogLoadsTheChosenList();
    void saveWritesExactlyTheChosenName();
    void emptyListSavesAsEmptyFile();
    void failedSaveKeepsTheDocument_data();
    void failedSaveKeepsTheDocument();

    // the save question
    void modifiedListAsksBeforeItGoes_data();
    void modifiedListAsksBeforeItGoes();
    void cleanListGoesWithoutAQuestion_data();
    void cleanListGoesWithoutAQuestion();

    // adding, removing, sorting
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

    // during a compile run
    void listIsHeldBackDuringARun_data();
    void listIsHeldBackDuringARun();
};

void TestListCommands::cleanup()
{
    // A window configures the process-wide code page at its load.
    TextCodec::configure(QString());
}

// ---------------------------------------------------------------- loading and saving

void TestListCommands::savedListLoadsBackInTheSameOrder()
{
    ListFixture f;
    const QString b = f.tree.project(QStringLiteral("B"));
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString c = f.tree.project(QStringLiteral("C"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {b + QStringLiteral("=Tool"), a + QStringLiteral("=a=b")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    const auto drop = fileDrop({c});
    w.AddDroppedProjects(drop.get());
    const QStringList before = entriesOf(w);
    QCOMPARE(before, (QStringList{b + QStringLiteral("=Tool"), a + QStringLiteral("=a=b"), c + QStringLiteral("=C.vbp")}));
    QCOMPARE(w.projectModel()->entryAt(1).subItem(StatusMark), QStringLiteral("要"));

    const QString saved = f.path(QStringLiteral("lists/saved.bset"));
    f.dialogs.fileAnswers = {saved};
    w.SaveCompileList();
    QCOMPARE(contentOf(saved), crlfLines(before));

    // Only keys and texts are stored: A's executable appears meanwhile, and
    // the loaded entry shows it.
    f.tree.executable(QStringLiteral("A"), ProjectTree::base() + 3600);
    w.NewCompileList();
    QCOMPARE(w.projectModel()->count(), 0);
    w.LoadCompileList(saved);

    QCOMPARE(entriesOf(w), before);
    const ProjectEntry &entryA = w.projectModel()->entryAt(1);
    QVERIFY(entryA.subItem(StatusMark).isEmpty());
    QCOMPARE(entryA.icon, EntryIcon::Present);
    QCOMPARE(entryA.subItem(Folder), f.tree.path(QStringLiteral("A")));
    QVERIFY(!entryA.subItem(ExecutableTime).isEmpty());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestListCommands::listFileLinesBecomeEntries_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("codePage"); // empty: the system's
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("key and text") << QByteArray("@/A/A.vbp=Tool\r\n@/B/B.vbp=B.vbp\r\n") << QString()
                                  << QStringList{"@/A/A.vbp=Tool", "@/B/B.vbp=B.vbp"};
    QTest::newRow("text holding =") << QByteArray("@/A/A.vbp=a=b\r\n") << QString() << QStringList{"@/A/A.vbp=a=b"};
    QTest::newRow("blank and =-less lines")
        << QByteArray("\r\n@/A/A.vbp=A\r\nno equals sign\r\n\r\n@/B/B.vbp=B\r\n") << QString()
        << QStringList{"@/A/A.vbp=A", "@/B/B.vbp=B"};
    QTest::newRow("no entry line") << QByteArray("just text\r\n\r\n") << QString() << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QString() << QStringList{};
    QTest::newRow("repeated key") << QByteArray("@/A/A.vbp=first\r\n@/B/B.vbp=B\r\n@/A/A.vbp=second\r\n") << QString()
                                  << QStringList{"@/A/A.vbp=first", "@/B/B.vbp=B"};
    QTest::newRow("LF only") << QByteArray("@/A/A.vbp=A\n@/B/B.vbp=B\n") << QString()
                             << QStringList{"@/A/A.vbp=A", "@/B/B.vbp=B"};
    QTest::newRow("last line without line end") << QByteArray("@/A/A.vbp=A\r\n@/B/B.vbp=B") << QString()
                                                << QStringList{"@/A/A.vbp=A", "@/B/B.vbp=B"};
    // The mark wins over the configured code page.
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF@/A/A.vbp=名前\r\n") << QStringLiteral("CP932")
                                           << QStringList{QStringLiteral("@/A/A.vbp=名前")};
    QTest::newRow("project that is gone") << QByteArray("@/Gone/Gone.vbp=Gone\r\n") << QString()
                                          << QStringList{"@/Gone/Gone.vbp=Gone"};
}

void TestListCommands::listFileLinesBecomeEntries()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, codePage);
    QFETCH(QStringList, expected);
    ListFixture f;
    if (!codePage.isEmpty())
        f.storeSetting(QStringLiteral("CodePage"), codePage);
    f.tree.project(QStringLiteral("A"));
    f.tree.project(QStringLiteral("B"));
    const QString c = f.tree.project(QStringLiteral("C"));
    const QString earlier = f.writeList(QStringLiteral("earlier.bset"), {c + QStringLiteral("=C")});
    const QString list = QDir::toNativeSeparators(f.lists.writeBytes(
        QStringLiteral("list.bset"), content.replace('@', QFile::encodeName(f.path(QStringLiteral("src"))))));
    frmComp &w = f.load();
    w.LoadCompileList(earlier);
    w.LoadCompileList(list);

    QCOMPARE(entriesOf(w), rooted(expected, f));
    // Every entry was evaluated as it came in.
    for (int row = 0; row < w.projectModel()->count(); ++row) {
        const ProjectEntry &entry = w.projectModel()->entryAt(row);
        QCOMPARE(entry.icon, QFileInfo::exists(entry.key) ? EntryIcon::NeedsCompile : EntryIcon::Missing);
    }
    QCOMPARE(w.panel(QStringLiteral("FileName"))->text(), list);
    QCOMPARE(w.listPath(), f.path(QStringLiteral("lists")));
    QCOMPARE(recentFiles(w), (QStringList{list, earlier}));
    QVERIFY(!w.listModified());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestListCommands::cp932ListWithJapanesePathsLoadsAndSavesBack()
{
    ListFixture f;
    f.storeSetting(QStringLiteral("CodePage"), QStringLiteral("CP932"));
    const QString nihon = f.tree.project(QStringLiteral("日本"));
    const QString plain = f.tree.project(QStringLiteral("Plain"));
    const QByteArray root = QFile::encodeName(f.path(QStringLiteral("src")));
    // Shift-JIS for 日本 and 名前, written out so the reader is checked
    // against known bytes, not against its own writer.
    const QByteArray sjisNihon("\x93\xFA\x96\x7B");
    const QByteArray sjisNamae("\x96\xBC\x91\x4F");
    const char sep = QDir::separator().toLatin1();
    const QByteArray content = root + sep + sjisNihon + sep + sjisNihon + ".vbp=" + sjisNamae + "\r\n"
                               + root + sep + "Plain" + sep + "Plain.vbp=" + sjisNihon + "\r\n";
    const QString list = f.lists.writeBytes(QStringLiteral("sjis.bset"), content);

    frmComp &w = f.load();
    w.LoadCompileList(list);
    QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.prompts().join(u'\n')));
    QCOMPARE(entriesOf(w), (QStringList{nihon + QStringLiteral("=名前"), plain + QStringLiteral("=日本")}));
    // The decoded key names the real project.
    QCOMPARE(w.projectModel()->entryAt(0).icon, EntryIcon::NeedsCompile);
    QCOMPARE(w.projectModel()->entryAt(0).subItem(Folder), f.tree.path(QStringLiteral("日本")));

    const QString back = f.path(QStringLiteral("lists/back.bset"));
    f.dialogs.fileAnswers = {back};
    w.SaveCompileList();
    QCOMPARE(contentOf(back), content);
}

void TestListCommands::missingListIsReportedAndChangesNothing_data()
{
    QTest::addColumn<QString>("target");
    // Empty when the file is not there; else why it cannot be read.
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such file") << QStringLiteral("elsewhere/gone.bset") << QString();
    QTest::newRow("a folder") << QStringLiteral("elsewhere") << QStringLiteral("フォルダです");
#ifdef Q_OS_UNIX
    QTest::newRow("a device") << QStringLiteral("/dev/null") << QStringLiteral("通常のファイルではありません");
#endif
}

void TestListCommands::missingListIsReportedAndChangesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    ListFixture f;
    QDir().mkpath(f.path(QStringLiteral("elsewhere")));
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    const QStringList entries = entriesOf(w);
    const QStringList recent = recentFiles(w);

    const QString missing = target.startsWith(u'/') ? target : f.path(target);
    w.LoadCompileList(missing);

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt,
             reason.isEmpty() ? missingMessage(missing)
                              : QStringLiteral("コンパイルリストを読み込めません(") + QDir::toNativeSeparators(missing)
                                    + QStringLiteral(")\n")
                                    + reason);
    QCOMPARE(f.dialogs.messages[0].flags, mb::Exclamation);
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("vbfleet"));
    QVERIFY(f.everythingOwnedByWindow());
    QCOMPARE(entriesOf(w), entries);
    QCOMPARE(w.panel(QStringLiteral("FileName"))->text(), start);
    QCOMPARE(w.listPath(), f.path(QStringLiteral("lists")));
    QCOMPARE(recentFiles(w), recent);
}

void TestListCommands::listTheUserMayNotReadIsReportedAndChangesNothing()
{
#ifndef Q_OS_UNIX
    QSKIP("file permissions are POSIX ones");
#else
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    const QString locked = f.writeList(QStringLiteral("locked.bset"), {a + QStringLiteral("=other")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    const QStringList recent = recentFiles(w);

    // Root reads every file; the load runs as an ordinary user instead (the
    // effective user only, so the test can take root back).
    const bool root = ::geteuid() == 0;
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(f.dir.path(), open));
    QVERIFY(QFile::setPermissions(f.path(QStringLiteral("lists")), open));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    if (root && ::seteuid(65534) != 0)
        QSKIP("cannot act as an ordinary user here");
    w.LoadCompileList(locked);
    if (root)
        QCOMPARE(::seteuid(0), 0);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages[0].prompt.startsWith(QStringLiteral("コンパイルリストを読み込めません(") + locked
                                                     + QStringLiteral(")\n")),
             qPrintable(f.dialogs.messages[0].prompt));
    // The reason is there, not only the file name.
    QVERIFY(f.dialogs.messages[0].prompt.size() > QStringLiteral("コンパイルリストを読み込めません()\n").size()
                                                      + locked.size());
    QCOMPARE(f.dialogs.messages[0].flags, mb::Exclamation);
    QVERIFY(f.everythingOwnedByWindow());
    QCOMPARE(entriesOf(w), QStringList{a + QStringLiteral("=A")});
    QCOMPARE(w.panel(QStringLiteral("FileName"))->text(), start);
    QCOMPARE(recentFiles(w), recent);

    // The next save offers the list that is shown, not the one that failed.
    f.dialogs.fileAnswers = {std::nullopt};
    w.SaveCompileList();
    QCOMPARE(f.dialogs.fileDialogs.last().state.fileName, start);
#endif
}

void TestListCommands::listIsSavedInTheEncodingItWasRead_data()
{
    QTest::addColumn<QString>("codePage"); // the "CodePage" setting
    QTest::addColumn<QByteArray>("prefix"); // what comes before the lines
    QTest::addColumn<int>("written");       // the code page of the lines; 0: no list is loaded

    QTest::newRow("UTF-8 without mark") << QString() << QByteArray() << 65001;
    QTest::newRow("UTF-8 without mark, CP932 set") << QStringLiteral("CP932") << QByteArray() << 65001;
    QTest::newRow("UTF-8 with mark") << QString() << QByteArray("\xEF\xBB\xBF") << 65001;
    QTest::newRow("CP932, nothing set") << QString() << QByteArray() << 932;
    QTest::newRow("new list") << QString() << QByteArray() << 0;
    QTest::newRow("new list, CP950 set") << QStringLiteral("CP950") << QByteArray() << 0;
}

void TestListCommands::listIsSavedInTheEncodingItWasRead()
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
        w.AddProjectsDialog();
        const int legacy = codePage.isEmpty() ? 932 : TextCodec::codePageFromName(codePage);
        expected = codepage::encode(legacy, QString(juchu + QStringLiteral("=受注.vbp\r\n") + kyotsu
                                                    + QStringLiteral("=共通.vbp\r\n")));
    } else {
        expected = prefix + (written == 65001 ? text.toUtf8() : codepage::encode(written, text));
        w.LoadCompileList(f.lists.writeBytes(QStringLiteral("list.bset"), expected));
        QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.prompts().join(u'\n')));
        QCOMPARE(w.projectModel()->entryAt(0).icon, EntryIcon::NeedsCompile); // the key named the real file
    }

    const QString back = f.path(QStringLiteral("lists/back.bset"));
    f.dialogs.fileAnswers = {back};
    w.SaveCompileList();
    QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.prompts().join(u'\n')));
    QCOMPARE(contentOf(back), expected);
}

void TestListCommands::undecodableFilesAreReportedOnceAndNotSaved()
{
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    // A project whose form name CP932 has no character for.
    const QString b = f.tree.writeBytes(QStringLiteral("B/B.vbp"), "Type=Exe\r\nForm=\xEB\x40.frm\r\nExeName32=\"B.exe\"\r\n");
    const QByteArray root = QFile::encodeName(f.path(QStringLiteral("src")));
    // The second key holds such bytes too.
    const QByteArray content = QFile::encodeName(a) + "=A\r\n" + root + "/\xEC\x40/C.vbp=C\r\n"
                               + QFile::encodeName(b) + "=B\r\n";
    const QString list = QDir::toNativeSeparators(f.lists.writeBytes(QStringLiteral("odd.bset"), content));
    frmComp &w = f.load();
    w.LoadCompileList(list);

    // One box for the whole load, naming the list, the code page and the setting.
    QCOMPARE(f.dialogs.messages.size(), 1);
    const QString said = f.dialogs.messages[0].prompt;
    QVERIFY2(said.contains(list) && said.contains(QStringLiteral("CP932")) && said.contains(QStringLiteral("「CodePage」"))
                 && said.contains(QStringLiteral("ほかに1件")),
             qPrintable(said));
    QCOMPARE(f.dialogs.messages[0].flags, mb::Exclamation);
    QVERIFY(f.everythingOwnedByWindow());
    // The entries stay.
    QCOMPARE(w.projectModel()->count(), 3);
    QCOMPARE(w.fileName(), list);

    // Saving would put U+FFFD where the bytes were: refused, naming the entry.
    const QString key = w.projectModel()->entryAt(1).key;
    QVERIFY(key.contains(QChar::ReplacementCharacter));
    w.setListModified(true);
    for (const QString &target : {list, f.path(QStringLiteral("lists/copy.bset"))}) {
        f.dialogs.messages.clear();
        f.dialogs.fileAnswers = {target};
        w.SaveCompileList();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY2(f.dialogs.messages[0].prompt.contains(key), qPrintable(f.dialogs.messages[0].prompt));
    }
    QCOMPARE(contentOf(list), content);
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("lists/copy.bset"))));
    QVERIFY(w.listModified());
    QCOMPARE(w.fileName(), list);

    // A project alone is reported by its own name.
    const QString onlyProject = f.writeList(QStringLiteral("plain.bset"), {b + QStringLiteral("=B")});
    f.dialogs.messages.clear();
    f.dialogs.answers = {mb::No};
    w.LoadCompileList(onlyProject);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages[0].prompt.contains(b) && !f.dialogs.messages[0].prompt.contains(QStringLiteral("ほかに")),
             qPrintable(f.dialogs.messages[0].prompt));
}

void TestListCommands::relativeListPathIsMadeAbsolute_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::newRow("command line") << true;
    QTest::newRow("load") << false;
}

void TestListCommands::relativeListPathIsMadeAbsolute()
{
    QFETCH(bool, commandLine);
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString list = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    const QString other = f.writeList(QStringLiteral("other.bset"), {a + QStringLiteral("=A")});
    const QString cwd = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(cwd); });
    QVERIFY(QDir::setCurrent(f.path(QStringLiteral("lists"))));
    if (commandLine)
        f.context.commandLine = QStringLiteral("start.bset");
    frmComp &w = f.load();
    if (!commandLine)
        w.LoadCompileList(QStringLiteral("./start.bset"));

    QCOMPARE(w.fileName(), list);
    QCOMPARE(recentFiles(w), QStringList{list});
    // Evaluating leaves the current directory alone; the remembered path
    // names the list wherever it is later.
    QCOMPARE(QDir::toNativeSeparators(QDir::currentPath()), f.path(QStringLiteral("lists")));
    QVERIFY(QDir::setCurrent(f.path(QStringLiteral("src/A"))));
    w.LoadCompileList(other);
    f.dialogs.messages.clear();
    w.menuItem_Click(MenuItem::FileRecent2);
    QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(f.dialogs.prompts().join(u'\n')));
    QCOMPARE(w.fileName(), list);
    QCOMPARE(entriesOf(w), QStringList{a + QStringLiteral("=A")});
}

void TestListCommands::relativeKeysResolveAgainstTheListsFolder()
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

    QStringList entries = {QStringLiteral("..\\src\\A\\A.vbp=A"), QStringLiteral("..\\src\\B\\B.vbp=B")};
    QByteArray saved = "..\\src\\A\\A.vbp=A\r\n..\\src\\B\\B.vbp=B\r\n";
#ifndef Q_OS_WIN
    // Windows takes "/" for "\": only there does the third line name A again.
    entries.append(QStringLiteral("../src/A/A.vbp=again"));
    saved = content;
#endif
    QCOMPARE(entriesOf(w), entries);
    const auto checkFound = [&] {
        for (int row = 0; row < w.projectModel()->count(); ++row) {
            const ProjectEntry &entry = w.projectModel()->entryAt(row);
            QVERIFY2(entry.icon == EntryIcon::NeedsCompile, qPrintable(entry.key));
        }
        QCOMPARE(w.projectModel()->entryAt(1).subItem(Folder), QDir::toNativeSeparators(f.tree.path(QStringLiteral("B"))));
    };
    checkFound();
    // Still from the list's folder once the current directory has moved on.
    QVERIFY(QDir::setCurrent(f.path(QStringLiteral("src/B"))));
    w.RefreshAllProjects();
    checkFound();

    // The run compiles the files the keys name.
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());
    QVERIFY(QFileInfo::exists(f.tree.path(QStringLiteral("B/bin/B.exe"))));

    // Saved back as written.
    const QString back = f.path(QStringLiteral("lists/back.bset"));
    f.dialogs.fileAnswers = {back};
    w.SaveCompileList();
    QCOMPARE(contentOf(back), saved);
}

void TestListCommands::commandLineNamesOneList_data()
{
    // %1 stands for the list's path, which holds a space as shell paths do.
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("loads");
    QTest::newRow("quoted path") << QStringLiteral("\"%1\"") << true;
    QTest::newRow("bare path") << QStringLiteral("%1") << true;
    QTest::newRow("path and a further word") << QStringLiteral("%1 extra") << false;
    QTest::newRow("quoted path and a further word") << QStringLiteral("\"%1\" extra") << false;
}

void TestListCommands::commandLineNamesOneList()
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
        QCOMPARE(entriesOf(w), QStringList{a + QStringLiteral("=A")});
        QCOMPARE(w.fileName(), list);
        QCOMPARE(w.listPath(), f.path(QStringLiteral("lists")));
    } else {
        // The whole text, a leading quote apart, is taken as one path.
        QString path = f.context.commandLine;
        if (path.startsWith(u'"'))
            path.remove(0, 1);
        QCOMPARE(f.dialogs.prompts(), QStringList{missingMessage(path)});
        QCOMPARE(w.projectModel()->count(), 0);
        QVERIFY(w.fileName().isEmpty());
    }
}

void TestListCommands::openDialogLoadsTheChosenList()
{
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString b = f.tree.project(QStringLiteral("B"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    const QString other = ShownTree(f.path(QStringLiteral("elsewhere")))
                              .write(QStringLiteral("other.bset"), {b + QStringLiteral("=B")});
    frmComp &w = f.load();
    w.LoadCompileList(start);

    f.dialogs.fileAnswers = {other};
    w.menuItem_Click(MenuItem::FileOpen);

    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    const FileDialogState &open = f.dialogs.fileDialogs[0].state;
    QCOMPARE(open.flags, fd::HideReadOnly | fd::PathMustExist | fd::FileMustExist);
    QCOMPARE(open.filter, QStringLiteral("コンパイルリスト(*.bset) | *.bset | VisualBasicｸﾞﾙｰﾌﾟ(*.vbg) | *.vbg"));
    QCOMPARE(open.title, kOpenTitle);
    QCOMPARE(open.initialDir, f.path(QStringLiteral("lists")));
    QCOMPARE(open.fileName, start);
    QCOMPARE(f.dialogs.fileDialogs[0].mode, FileDialogMode::Open);
    QVERIFY(f.everythingOwnedByWindow());

    QCOMPARE(entriesOf(w), QStringList{b + QStringLiteral("=B")});
    QVERIFY(!w.panel(QStringLiteral("Save"))->isEnabled());
    QCOMPARE(w.panel(QStringLiteral("FileName"))->text(), other);
    QCOMPARE(recentFiles(w), (QStringList{other, start}));

    // The next dialog starts in the loaded file's folder; cancelling it
    // changes nothing.
    w.menuItem_Click(MenuItem::FileOpen);
    QCOMPARE(f.dialogs.fileDialogs.size(), 2);
    QCOMPARE(f.dialogs.fileDialogs[1].state.initialDir, f.path(QStringLiteral("elsewhere")));
    QCOMPARE(f.dialogs.fileDialogs[1].state.fileName, other);
    QCOMPARE(entriesOf(w), QStringList{b + QStringLiteral("=B")});
    QCOMPARE(w.fileName(), other);
    QCOMPARE(recentFiles(w), (QStringList{other, start}));
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestListCommands::saveWritesExactlyTheChosenName()
{
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString b = f.tree.project(QStringLiteral("B"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    QDir().mkpath(f.path(QStringLiteral("out")));
    frmComp &w = f.load();
    w.LoadCompileList(start);
    const auto drop = fileDrop({b});
    w.AddDroppedProjects(drop.get());
    QVERIFY(w.listModified());
    const QStringList recent = recentFiles(w);

    const QString target = f.path(QStringLiteral("out/plain"));
    f.dialogs.fileAnswers = {target};
    w.SaveCompileList();

    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    const FileDialogState &save = f.dialogs.fileDialogs[0].state;
    QCOMPARE(save.flags, fd::HideReadOnly | fd::PathMustExist | fd::CreatePrompt | fd::NoReadOnlyReturn);
    QCOMPARE(save.filter, QStringLiteral("ｺﾝﾊﾟｲﾙﾘｽﾄ(*.bset) | *.bset"));
    QCOMPARE(save.title, kSaveTitle);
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

void TestListCommands::emptyListSavesAsEmptyFile()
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

void TestListCommands::failedSaveKeepsTheDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder that does not exist") << "missing folder";
    QTest::newRow("read-only existing file") << "read-only";
    QTest::newRow("existing file on a full disk") << "full disk";
}

void TestListCommands::failedSaveKeepsTheDocument()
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
        target = ProjectTree(f.path(QStringLiteral("locked"))).write(QStringLiteral("ro.bset"), {QStringLiteral("old=content")});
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
    const auto drop = fileDrop({b});
    w.AddDroppedProjects(drop.get());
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

// ---------------------------------------------------------------- the save question

void TestListCommands::modifiedListAsksBeforeItGoes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    // How the save dialog that Yes brings up ends: "" cancelled, "ok"
    // written, "fails" chosen in a folder that does not exist.
    QTest::addColumn<QString>("save");
    QTest::addColumn<bool>("goesOn");

    struct Case { const char *name; int answer; const char *save; bool goesOn; };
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

void TestListCommands::modifiedListAsksBeforeItGoes()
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
    w.LoadCompileList(start);
    const QStringList recent = recentFiles(w);
    const auto drop = fileDrop({b});
    w.AddDroppedProjects(drop.get());
    const QStringList modified = entriesOf(w);

    f.dialogs.answers = {answer};
    QStringList expectedDialogs;
    if (answer == mb::Yes) {
        expectedDialogs.append(kSaveTitle);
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
            expectedDialogs.append(kOpenTitle);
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
    QCOMPARE(f.dialogs.messages[0].prompt, kSaveQuestion);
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
        QCOMPARE(entriesOf(w), QStringList{d + QStringLiteral("=D")});
        QCOMPARE(w.fileName(), other);
    } else {
        QVERIFY(!w.isVisible());
    }
}

void TestListCommands::cleanListGoesWithoutAQuestion_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("new") << QStringLiteral("new");
    QTest::newRow("open") << QStringLiteral("open");
    QTest::newRow("recent file") << QStringLiteral("recent file");
}

void TestListCommands::cleanListGoesWithoutAQuestion()
{
    QFETCH(QString, command);
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString d = f.tree.project(QStringLiteral("D"));
    const QString other = f.writeList(QStringLiteral("other.bset"), {d + QStringLiteral("=D")});
    const QString start = QDir::toNativeSeparators(
        ProjectTree(f.path(QStringLiteral("elsewhere"))).write(QStringLiteral("start.bset"), {a + QStringLiteral("=A")}));
    frmComp &w = f.load();
    w.LoadCompileList(other);
    w.LoadCompileList(start);
    QCOMPARE(recentFiles(w), (QStringList{start, other}));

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
        QCOMPARE(entriesOf(w), QStringList{d + QStringLiteral("=D")});
        QCOMPARE(w.fileName(), other);
        QCOMPARE(recentFiles(w), (QStringList{other, start}));
    }
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(!w.listModified());
}

// ---------------------------------------------------------------- adding, removing, sorting

void TestListCommands::addDialogAppendsTheChosenProjects_data()
{
    // "@" is the projects' root, "|" separates what the dialog returns.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("one file") << QStringLiteral("@/Work/a.vbp") << QStringList{"@/Work/a.vbp=a.vbp"};
    QTest::newRow("three files") << QStringLiteral("@/Work|a.vbp|b.vbp|c.vbp")
                                 << QStringList{"@/Work/a.vbp=a.vbp", "@/Work/b.vbp=b.vbp", "@/Work/c.vbp=c.vbp"};
    QTest::newRow("three files, the dialog's order") << QStringLiteral("@/Work|c.vbp|a.vbp|b.vbp")
                                                     << QStringList{"@/Work/c.vbp=c.vbp", "@/Work/a.vbp=a.vbp",
                                                                    "@/Work/b.vbp=b.vbp"};
    // Unlike a drop, the dialog's choice is taken whatever its extension.
    QTest::newRow("file of another kind") << QStringLiteral("@/Work/notes.txt") << QStringList{"@/Work/notes.txt=notes.txt"};
}

void TestListCommands::addDialogAppendsTheChosenProjects()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, added);
    ListFixture f;
    for (const char *name : {"a.vbp", "b.vbp", "c.vbp", "notes.txt"})
        f.tree.write(QStringLiteral("Work/") + QLatin1String(name), {QStringLiteral("Type=Exe"), QStringLiteral("ExeName32=\"x.exe\"")});
    const QString x = f.tree.project(QStringLiteral("X"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {x + QStringLiteral("=X")});
    QDir().mkpath(f.path(QStringLiteral("adds")));
    f.storeSetting(QStringLiteral("PrjPath"), f.path(QStringLiteral("adds")));
    frmComp &w = f.load();
    w.LoadCompileList(start);
    // The open dialog leaves a name behind that the add dialog must not offer.
    w.OpenCompileListDialog();

    f.dialogs.fileAnswers = {QDir::toNativeSeparators(rooted(answer, f)).replace(u'|', QChar(0))};
    w.AddProjectsDialog();

    QCOMPARE(f.dialogs.fileDialogs.size(), 2);
    const FileDialogState &add = f.dialogs.fileDialogs[1].state;
    QCOMPARE(add.flags,
             fd::HideReadOnly | fd::AllowMultiSelect | fd::PathMustExist | fd::FileMustExist | fd::Explorer | fd::LongNames);
    QCOMPARE(add.filter, QStringLiteral("VisualBasicﾌﾟﾛｼﾞｪｸﾄ(*.vbp) | *.vbp | VisualBasicｸﾞﾙｰﾌﾟ(*.vbg) | *.vbg"));
    QCOMPARE(add.title, QStringLiteral("プロジェクトの追加"));
    QCOMPARE(add.initialDir, f.path(QStringLiteral("adds")));
    QVERIFY(add.fileName.isEmpty());
    QCOMPARE(f.dialogs.fileDialogs[1].mode, FileDialogMode::Open);
    QVERIFY(f.everythingOwnedByWindow());

    QCOMPARE(entriesOf(w), QStringList{x + QStringLiteral("=X")} + shown(rooted(added, f)));
    for (int row = 1; row < w.projectModel()->count(); ++row) {
        QCOMPARE(w.projectModel()->entryAt(row).icon, EntryIcon::NeedsCompile);
        QCOMPARE(w.projectModel()->entryAt(row).subItem(Folder), f.tree.path(QStringLiteral("Work")));
    }
    QCOMPARE(w.prjPath(), f.tree.path(QStringLiteral("Work")));
    QVERIFY(w.listModified());
    QVERIFY(f.dialogs.messages.isEmpty());

    // The next add dialog opens where these files were.
    w.AddProjectsDialog();
    QCOMPARE(f.dialogs.fileDialogs.last().state.initialDir, f.tree.path(QStringLiteral("Work")));
}

void TestListCommands::listedProjectIsEvaluatedAgainNotAddedTwice_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("add dialog, one file") << QStringLiteral("one");
    QTest::newRow("add dialog, several files") << QStringLiteral("several");
    QTest::newRow("drop") << QStringLiteral("drop");
}

void TestListCommands::listedProjectIsEvaluatedAgainNotAddedTwice()
{
    QFETCH(QString, route);
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString b = f.tree.project(QStringLiteral("B"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=Custom"), b + QStringLiteral("=B")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    QCOMPARE(w.projectModel()->entryAt(0).subItem(StatusMark), QStringLiteral("要"));
    // A is built meanwhile; finding it again must show that.
    f.tree.executable(QStringLiteral("A"), ProjectTree::base() + 3600);

    QStringList expected = entriesOf(w);
    if (route == u"drop") {
        const auto drop = fileDrop({a});
        w.AddDroppedProjects(drop.get());
    } else if (route == u"one") {
        f.dialogs.fileAnswers = {a};
        w.AddProjectsDialog();
    } else {
        const QString fresh = f.tree.write(QStringLiteral("A/Fresh.vbp"), {QStringLiteral("Type=Exe")});
        f.dialogs.fileAnswers = {f.tree.path(QStringLiteral("A")) + QChar(0) + QStringLiteral("A.vbp") + QChar(0)
                                 + QStringLiteral("Fresh.vbp")};
        w.AddProjectsDialog();
        expected.append(fresh + QStringLiteral("=Fresh.vbp"));
    }

    QCOMPARE(entriesOf(w), expected);
    QVERIFY(w.projectModel()->entryAt(0).subItem(StatusMark).isEmpty());
    QCOMPARE(w.projectModel()->entryAt(0).icon, EntryIcon::Present);
    QVERIFY(w.listModified());
}

void TestListCommands::cancelledAddDialogChangesNothing()
{
    ListFixture f;
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    QDir().mkpath(f.path(QStringLiteral("adds")));
    f.storeSetting(QStringLiteral("PrjPath"), f.path(QStringLiteral("adds")));
    frmComp &w = f.load();
    w.LoadCompileList(start);

    w.AddProjectsDialog();

    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    QCOMPARE(entriesOf(w), QStringList{a + QStringLiteral("=A")});
    QCOMPARE(w.prjPath(), f.path(QStringLiteral("adds")));
    QVERIFY(!w.listModified());
}

void TestListCommands::groupBringsItsProjects_data()
{
    QTest::addColumn<QString>("how"); // open, add, drop
    QTest::newRow("opened") << "open";
    QTest::newRow("added") << "add";
    QTest::newRow("dropped") << "drop";
}

// A group as Windows writes it: CR LF, "..\" paths, a folder in another
// letter case than the disk, the startup project named twice.
void TestListCommands::groupBringsItsProjects()
{
    QFETCH(QString, how);
    ListFixture f;
    const QString app = f.tree.project(QStringLiteral("App"));
    const QString comun = f.tree.project(QStringLiteral("Comun"));
    const QString group = f.tree.write(QStringLiteral("Grupo/Sistema.VBG"),
                                       {QStringLiteral("VBGROUP 5.0"), QStringLiteral("StartupProject=..\\App\\App.vbp"),
                                        QStringLiteral("Project=..\\COMUN\\Comun.vbp"),
                                        QStringLiteral("Project=..\\App\\App.vbp")});
    const QString x = f.tree.project(QStringLiteral("X"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {x + QStringLiteral("=X")});
    frmComp &w = f.load();
    w.LoadCompileList(start);

#ifdef Q_OS_WIN
    // Windows finds the folder in any case, so the key keeps the group's.
    const QString comunKey = f.tree.path(QStringLiteral("COMUN/Comun.vbp"));
#else
    const QString comunKey = comun;
#endif
    QStringList expected {app + QStringLiteral("=App.vbp"), comunKey + QStringLiteral("=Comun.vbp")};
    if (how == u"open") {
        w.LoadCompileList(group);
        // A new list without a file: saving asks for a compile list's name.
        QCOMPARE(w.fileName(), QString());
        QVERIFY(w.listModified());
        const QByteArray before = contentOf(group);
        w.SaveCompileList();
        QCOMPARE(f.dialogs.fileDialogs.last().mode, FileDialogMode::Save);
        QCOMPARE(contentOf(group), before);
    } else {
        expected.prepend(x + QStringLiteral("=X"));
        if (how == u"add") {
            f.dialogs.fileAnswers = {group};
            w.AddProjectsDialog();
        } else {
            w.AddDroppedProjects(fileDrop({group}).get());
        }
        QVERIFY(w.listModified());
    }
    QCOMPARE(entriesOf(w), expected);
    for (int row = 0; row < w.projectModel()->count(); ++row)
        QCOMPARE(w.projectModel()->entryAt(row).icon, EntryIcon::NeedsCompile);
}

void TestListCommands::dropTakesOnlyProjectFiles_data()
{
    QTest::addColumn<QStringList>("dropped"); // below "drop"
    QTest::addColumn<bool>("asFiles");        // false: the paths as plain text
    QTest::addColumn<QStringList>("added");   // texts of the new entries
    QTest::newRow("folder, text file and project")
        << QStringList{"Sub", "notes.txt", "X.VBP"} << true << QStringList{"X.VBP"};
    QTest::newRow("extension in any letter case")
        << QStringList{"a.vbp", "B.Vbp"} << true << QStringList{"a.vbp", "B.Vbp"};
    QTest::newRow("only other files") << QStringList{"Sub", "notes.txt"} << true << QStringList{};
    QTest::newRow("project that does not exist") << QStringList{"gone.vbp"} << true << QStringList{};
    QTest::newRow("text, not files") << QStringList{"X.VBP"} << false << QStringList{};
}

void TestListCommands::dropTakesOnlyProjectFiles()
{
    QFETCH(QStringList, dropped);
    QFETCH(bool, asFiles);
    QFETCH(QStringList, added);
    ListFixture f;
    ShownTree drops(f.path(QStringLiteral("drop")));
    QDir().mkpath(drops.path(QStringLiteral("Sub")));
    drops.write(QStringLiteral("notes.txt"), {QStringLiteral("Type=Exe")});
    for (const char *name : {"X.VBP", "a.vbp", "B.Vbp"})
        drops.write(QLatin1String(name), {QStringLiteral("Type=Exe"), QStringLiteral("ExeName32=\"x.exe\"")});
    const QString a = f.tree.project(QStringLiteral("A"));
    const QString start = f.writeList(QStringLiteral("start.bset"), {a + QStringLiteral("=A")});
    frmComp &w = f.load();
    w.LoadCompileList(start);
    w.UpdateCommandState();
    const QString countText = w.panel(QStringLiteral("Count"))->text();

    QStringList paths;
    for (const QString &name : dropped)
        paths.append(drops.path(name));
    std::unique_ptr<QMimeData> data;
    if (asFiles) {
        data = fileDrop(paths);
    } else {
        data = std::make_unique<QMimeData>();
        data->setText(paths.join(u'\n'));
    }
    w.AddDroppedProjects(data.get());

    QStringList expected{a + QStringLiteral("=A")};
    for (const QString &name : added)
        expected.append(drops.path(name) + u'=' + name);
    QCOMPARE(entriesOf(w), expected);
    for (int row = 1; row < w.projectModel()->count(); ++row)
        QCOMPARE(w.projectModel()->entryAt(row).icon, EntryIcon::NeedsCompile);
    QCOMPARE(w.listModified(), !added.isEmpty());
    // A drop recomputes the command state as every other list change does.
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(),
             added.isEmpty() ? countText : QString::number(1 + added.size()) + QStringLiteral("件のファイル"));
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestListCommands::removeTakesTheSelectedEntries_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("remaining");
    QTest::newRow("two apart") << QList<int>{0, 2} << QStringList{"B", "D"};
    QTest::newRow("none") << QList<int>{} << QStringList{"A", "B", "C", "D"};
    QTest::newRow("all") << QList<int>{0, 1, 2, 3} << QStringList{};
}

void TestListCommands::removeTakesTheSelectedEntries()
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
    for (int row : selected)
        w.projectList()->setSelected(row, true);

    w.RemoveSelectedProjects();

    QCOMPARE(textsOf(w), remaining);
    QVERIFY(w.listModified());
    if (remaining.isEmpty())
        QVERIFY(!w.projectList()->anySelected());
    // The keys were kept with their texts.
    for (int row = 0; row < w.projectModel()->count(); ++row)
        QCOMPARE(w.projectModel()->entryAt(row).key, f.tree.path(remaining[row] + u'/' + remaining[row] + QStringLiteral(".vbp")));
}

void TestListCommands::headerClicksReverseTheSortDirection()
{
    ListFixture f;
    // Names and folders sort differently, so the order shows the column.
    const QString z = f.tree.project(QStringLiteral("Z"));
    const QString x = f.tree.project(QStringLiteral("X"));
    const QString y = f.tree.project(QStringLiteral("Y"));
    const QString start = f.writeList(QStringLiteral("start.bset"),
                                      {y + QStringLiteral("=gamma"), z + QStringLiteral("=alpha"), x + QStringLiteral("=beta")});
    frmComp &w = f.load();
    w.LoadCompileList(start);

    w.SortProjectsByColumn(1);
    QCOMPARE(textsOf(w), (QStringList{"alpha", "beta", "gamma"}));
    w.SortProjectsByColumn(1);
    QCOMPARE(textsOf(w), (QStringList{"gamma", "beta", "alpha"}));
    // Another column reverses again: ascending by folder.
    w.SortProjectsByColumn(3);
    QCOMPARE(textsOf(w), (QStringList{"beta", "gamma", "alpha"}));
    QVERIFY(!w.listModified());

    // A saved list follows the shown order.
    const QString saved = f.path(QStringLiteral("lists/sorted.bset"));
    f.dialogs.fileAnswers = {saved};
    w.SaveCompileList();
    QCOMPARE(contentOf(saved), crlfLines({x + QStringLiteral("=beta"), y + QStringLiteral("=gamma"), z + QStringLiteral("=alpha")}));
}

// ---------------------------------------------------------------- during a compile run

void TestListCommands::listIsHeldBackDuringARun_data()
{
    QTest::addColumn<QString>("command");
    for (const char *command : {"new", "open", "recent file", "remove", "sort", "drop"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void TestListCommands::listIsHeldBackDuringARun()
{
    QFETCH(QString, command);
    ListFixture f;
    const QString slow = f.tree.project(QStringLiteral("Slow"), ProjectTree::base(), {QStringLiteral("'fakevb: sleep 300")});
    const QString quick = f.tree.project(QStringLiteral("Quick"));
    const QString extra = f.tree.project(QStringLiteral("Extra"));
    const QString second = f.writeList(QStringLiteral("second.bset"), {extra + QStringLiteral("=Extra")});
    const QString run = f.writeList(QStringLiteral("run.bset"), {slow + QStringLiteral("=zeta")});
    frmComp &w = f.load();
    w.LoadCompileList(second);
    w.LoadCompileList(run);
    // Unsaved changes: nothing may even ask about them during the run.
    const auto added = fileDrop({quick});
    w.AddDroppedProjects(added.get());
    w.projectList()->setSelected(1, true);
    const QStringList entries = entriesOf(w);
    QVERIFY(w.lastHint().isEmpty());

    bool ran = false;
    bool duringRun = false;
    auto act = [&] {
        ran = true;
        duringRun = w.compiling();
        if (command == u"new") {
            w.NewCompileList();
        } else if (command == u"open") {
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
        }
    };
    f.dialogs.onMessage = [&](const ScriptedDialogService::Message &m) -> std::optional<int> {
        // The command comes in while the run lets window events through.
        if (m.prompt == kAllConfirm)
            QTimer::singleShot(0, &w, act);
        return mb::Ok;
    };
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    QVERIFY(ran);
    QVERIFY(duringRun);
    QCOMPARE(entriesOf(w), entries);
    QCOMPARE(w.fileName(), run);
    QVERIFY(w.listModified());
    QVERIFY(!w.lastHint().isEmpty());
    QCOMPARE(f.dialogs.prompts(), (QStringList{kAllConfirm, kRunComplete}));
    QVERIFY(f.dialogs.fileDialogs.isEmpty());
    QVERIFY(!w.compiling());
}

int main(int argc, char **argv)
{
    // The window needs a platform; a headless run must not need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestListCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listcommands.moc"

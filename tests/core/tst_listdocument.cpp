/*
 * Tests how ListDocument loads, changes and saves compile lists, working on real files in a
 * temporary directory. Before each test and each data row, init() creates a fresh directory and
 * sets CP932 as the legacy code page. Input files are written through ProjectTree, and pass()
 * supplies the evaluation that a load calls back with the list and its folder. The checks then
 * read the document's public state: entries, file name, folder, encoding, modified flag and
 * signals. The code page is not part of a document, so it has to be configured before a document
 * reads or writes anything.
 */
#include "PinnedTexts.h"
#include "evaluation/EvaluationPass.h"
#include "list/ListDocument.h"
#include "text/TextCodec.h"

#include "ProjectTree.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vbfleet;

namespace {

using Answer = ListDocument::SaveAnswer;
using Outcome = ListDocument::SaveOutcome;

// The pass both front ends hand to a load.
ListDocument::Evaluate pass()
{
    // The marks and icons reach the caller through the list, which is changed in place. Only the
    // files that did not decode are returned, and load() builds its report from them.
    return [](ProjectListModel &list, const QString &folder) {
        return evaluateList(list, EvaluationPass {folder, EvaluationOptions()}).undecoded;
    };
}

// Flattens the model to "key=text" in row order, so that one comparison covers the number of
// entries, their order, their keys and their texts.
QStringList entriesOf(const ListDocument &document)
{
    QStringList entries;
    for (int row = 0; row < document.model().count(); ++row)
        entries << document.model().entryAt(row).key + u'=' + document.model().entryAt(row).text;
    return entries;
}

// Expected paths pass through here because the document gives file names and keys from a group
// with the platform's separators. Where the separator is already "/", the path comes back
// unchanged.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Bytes that CP932 has no character for: read only with replacement characters.
const QByteArray kUndecodable = "\xEB\x40";

} // namespace

class TestListDocument : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadKeepsFirstLineOfAKeyAndMakesTheFileCurrent();
    void loadThatFindsNothingChangesNothing_data();
    void loadThatFindsNothingChangesNothing();
    void groupStandsForItsProjectsInANewList();
    void relativeKeysNameFilesFromTheListsFolder();
    void undecodableFilesAreReportedOnce_data();
    void undecodableFilesAreReportedOnce();
    void listReadWithReplacementCharactersIsNotSavedOver();
    void saveWritesTheEncodingTheListWasReadIn_data();
    void saveWritesTheEncodingTheListWasReadIn();
    void saveQuestionDecidesWhetherTheCommandGoesOn_data();
    void saveQuestionDecidesWhetherTheCommandGoesOn();
    void stateChangesAreSignalledOnce();

private:
    // Both are renewed by init(). Replacing the directory object deletes the old directory with
    // its files, and m_tree is built on the path of the new one, so the two must change together.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProjectTree> m_tree;
};

// Qt Test calls this before every test function and every data row. If a check fails here, the
// test body does not run.
void TestListDocument::init()
{
    QVERIFY(TextCodec::configure(QStringLiteral("CP932")));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_tree = std::make_unique<ProjectTree>(m_dir->path());
}

void TestListDocument::cleanup()
{
    // The code page is held outside the test object and would outlive the run, so it is set again
    // here. Qt Test calls cleanup() after a failed test as well.
    TextCodec::configure(QString());
}

void TestListDocument::loadKeepsFirstLineOfAKeyAndMakesTheFileCurrent()
{
    const QString a = m_tree->project(QStringLiteral("A"));
    const QString b = m_tree->project(QStringLiteral("B"));
    // Only B gets an executable, so the evaluation must tell the two apart: A ends with the
    // needs-compile mark, B with an empty one. If the pass were not called, A's mark would be
    // missing.
    m_tree->executable(QStringLiteral("B"), ProjectTree::base() + 60);
    // The third line repeats A's key with another text. The load must keep two entries, with A
    // still first and still called "A", not "later".
    const QString list
        = m_tree->write(QStringLiteral("lists/two.bset"),
                        {a + QStringLiteral("=A"), b + QStringLiteral("=B"), a + QStringLiteral("=later")});
    ListDocument document;
    const ListDocument::LoadResult loaded = document.load(list, pass());

    QVERIFY2(loaded.result.isOk(), qPrintable(loaded.result.message()));
    QVERIFY(!loaded.full && !loaded.group && loaded.undecodedReport.isEmpty());
    QCOMPARE(entriesOf(document), (QStringList {a + QStringLiteral("=A"), b + QStringLiteral("=B")}));
    QCOMPARE(document.fileName(), native(list));
    QCOMPARE(loaded.file, native(list));
    QCOMPARE(document.folder(), m_tree->path(QStringLiteral("lists")));
    QVERIFY(!document.isModified());
    // Evaluated by the pass it was given.
    QCOMPARE(document.model().entryAt(0).subItem(StatusMark), kNeedsCompileMark);
    QVERIFY(document.model().entryAt(1).subItem(StatusMark).isEmpty());
}

// The folder case is tried under a list's name and under a group's name, because both kinds of
// load must give the same message and leave the document alone.
void TestListDocument::loadThatFindsNothingChangesNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected"); // the start of the message

    QTest::newRow("no file") << QStringLiteral("gone.bset") << pinned::kNoSuchFile;
    QTest::newRow("a folder") << QStringLiteral("folder.bset") << pinned::kCannotReadList;
    QTest::newRow("a group that is a folder") << QStringLiteral("folder.vbg") << pinned::kCannotReadList;
}

void TestListDocument::loadThatFindsNothingChangesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);
    // The paths exist but are folders, so they get past a test for existence and fail only when
    // they are read as files.
    QVERIFY(QDir().mkpath(m_tree->path(QStringLiteral("folder.bset"))));
    QVERIFY(QDir().mkpath(m_tree->path(QStringLiteral("folder.vbg"))));
    const QString a = m_tree->project(QStringLiteral("A"));
    const QString list = m_tree->write(QStringLiteral("a.bset"), {a + QStringLiteral("=A")});
    ListDocument document;
    QVERIFY(document.load(list, pass()).result.isOk());
    // A successful load leaves the flag false, so it is raised by hand. A failed load that reset
    // the document would show in the flag as well as in the name and entries.
    document.setModified(true);

    const ListDocument::LoadResult loaded = document.load(m_tree->path(target), pass());
    QVERIFY(!loaded.result);
    QVERIFY2(loaded.result.message().startsWith(expected), qPrintable(loaded.result.message()));
    QCOMPARE(document.fileName(), native(list));
    QCOMPARE(entriesOf(document), QStringList {a + QStringLiteral("=A")});
    QVERIFY(document.isModified());
}

void TestListDocument::groupStandsForItsProjectsInANewList()
{
    const QString a = m_tree->project(QStringLiteral("A"));
    const QString b = m_tree->project(QStringLiteral("B"));
    // StartupProject and Project lines both become entries, in the order of the file, so B comes
    // before A. The paths are taken from the group's folder, and the text of an entry is the bare
    // file name: "B\B.vbp" gives "B.vbp".
    const QString group = m_tree->write(
        QStringLiteral("all.vbg"),
        {QStringLiteral("VBGROUP 5.0"), QStringLiteral("StartupProject=B\\B.vbp"), QStringLiteral("Project=A\\A.vbp")});
    ListDocument document;
    // A list is loaded first so that the document has a file name and an entry to lose. The group
    // must replace both, not add to them.
    const QString list = m_tree->write(QStringLiteral("old.bset"), {a + QStringLiteral("=A")});
    QVERIFY(document.load(list, pass()).result.isOk());

    const ListDocument::LoadResult loaded = document.load(group, pass());
    QVERIFY2(loaded.result.isOk(), qPrintable(loaded.result.message()));
    QVERIFY(loaded.group);
    QCOMPARE(entriesOf(document),
             (QStringList {native(b) + QStringLiteral("=B.vbp"), native(a) + QStringLiteral("=A.vbp")}));
    // No file: a Save asks for a compile list's name and never writes over the group.
    QCOMPARE(document.fileName(), QString());
    QVERIFY(document.isModified());
    QCOMPARE(document.encoding().name(), TextCodec::legacyEncoding().name());
    // B has no executable, so this icon shows that projects from a group are evaluated like those
    // of a list.
    QCOMPARE(document.model().entryAt(0).icon, EntryIcon::NeedsCompile);

    const QString saved = m_tree->path(QStringLiteral("from-group.bset"));
    QVERIFY(document.save(saved).isOk());
    // The new list is saved in the legacy code page, yet it is compared with UTF-8 bytes. The two
    // agree as long as the whole path is ASCII, including that of the temporary directory.
    QCOMPARE(contentOf(saved),
             (native(b) + QStringLiteral("=B.vbp\r\n") + native(a) + QStringLiteral("=A.vbp\r\n")).toUtf8());
}

void TestListDocument::relativeKeysNameFilesFromTheListsFolder()
{
    ProjectTree src(m_tree->path(QStringLiteral("src")));
    src.project(QStringLiteral("A"));
    src.project(QStringLiteral("B"));
    // The list lies beside the projects' folder, not above it. From "lists", the key
    // "../src/A/A.vbp" leads to "src/A/A.vbp" in the temporary directory; taken from another
    // folder it would name a different file.
    const QString list = m_tree->writeBytes(QStringLiteral("lists/rel.bset"), "../src/A/A.vbp=A\r\n");
    QString folderSeen;
    // The folder given here serves a document without a file. It does not exist, so a key wrongly
    // resolved from it would miss the project.
    ListDocument document(QStringLiteral("/nowhere"));
    // Wraps the usual pass to record the folder that load() hands over, which must be the list's
    // own and not "/nowhere".
    const ListDocument::LoadResult loaded = document.load(list, [&](ProjectListModel &model, const QString &folder) {
        folderSeen = folder;
        return pass()(model, folder);
    });
    QVERIFY(loaded.result.isOk());
    QCOMPARE(folderSeen, m_tree->path(QStringLiteral("lists")));
    QCOMPARE(document.model().entryAt(0).projectFile(), native(m_tree->path(QStringLiteral("src/A/A.vbp"))));
    QCOMPARE(document.model().entryAt(0).icon, EntryIcon::NeedsCompile);

    // A key added later names its file from the same folder; the key stays as given.
    const int row = document.add(QStringLiteral("../src/B/B.vbp"), QStringLiteral("B"));
    QCOMPARE(row, 1);
    QCOMPARE(document.model().entryAt(row).key, QStringLiteral("../src/B/B.vbp"));
    QCOMPARE(document.model().entryAt(row).projectFile(), native(m_tree->path(QStringLiteral("src/B/B.vbp"))));
    // Adding a key that is already there returns the row that holds it, here 1, and not a new row.
    QCOMPARE(document.add(QStringLiteral("../src/B/B.vbp"), QStringLiteral("again")), row);

    // A new list names them from the folder it was given.
    document.clear();
    QCOMPARE(document.folder(), QStringLiteral("/nowhere"));
}

void TestListDocument::undecodableFilesAreReportedOnce_data()
{
    QTest::addColumn<bool>("badList");
    QTest::addColumn<int>("badProjects");
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("first"); // the file named first; empty = no report
    QTest::addColumn<bool>("notSavable"); // the report warns that the list cannot be saved as it is

    QTest::newRow("all readable") << false << 0 << false << QString() << false;
    QTest::newRow("one project") << false << 1 << false << QStringLiteral("P0/P0.vbp") << false;
    QTest::newRow("two projects") << false << 2 << false << QStringLiteral("P0/P0.vbp") << false;
    QTest::newRow("the list") << true << 0 << false << QStringLiteral("list.bset") << true;
    QTest::newRow("the list and a project") << true << 1 << false << QStringLiteral("list.bset") << true;
    QTest::newRow("a group's project") << false << 1 << true << QStringLiteral("P0/P0.vbp") << false;
    // A group with unreadable characters does not block saving, because its projects go into a new
    // list without a file and the group is not written over. The same fault in a list does block
    // it.
    QTest::newRow("the group") << true << 0 << true << QStringLiteral("list.vbg") << false;
}

void TestListDocument::undecodableFilesAreReportedOnce()
{
    QFETCH(bool, badList);
    QFETCH(int, badProjects);
    QFETCH(bool, group);
    QFETCH(QString, first);
    QFETCH(bool, notSavable);

    QByteArray content = group ? "VBGROUP 5.0\r\n" : "";
    // Writes P0, P1 and P2 and puts the unreadable bytes into the first badProjects of them. The
    // rows go up to two, so P2 stays readable and can serve for the second load at the end.
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("P%1").arg(i);
        QByteArray project = "Type=Exe\r\nExeName32=\"" + name.toLatin1() + ".exe\"\r\n";
        if (i < badProjects)
            project += "Form=" + kUndecodable + ".frm\r\n";
        m_tree->writeBytes(name + u'/' + name + QStringLiteral(".vbp"), project);
        const QByteArray key = native(m_tree->path(name + u'/' + name + QStringLiteral(".vbp"))).toUtf8();
        content += group ? "Project=" + key + "\r\n" : key + '=' + name.toLatin1() + "\r\n";
    }
    // The unreadable line comes last, after the projects. The report must still name the list or
    // group first, ahead of any project.
    if (badList)
        content += group ? "Project=" + kUndecodable + ".vbp\r\n" : "x" + kUndecodable + ".vbp=x\r\n";
    const QString list = m_tree->writeBytes(group ? QStringLiteral("list.vbg") : QStringLiteral("list.bset"), content);

    ListDocument document;
    const ListDocument::LoadResult loaded = document.load(list, pass());
    QVERIFY2(loaded.result.isOk(), qPrintable(loaded.result.message()));
    if (first.isEmpty()) {
        QCOMPARE(loaded.undecodedReport, QString());
        return;
    }
    const QString report = loaded.undecodedReport;
    QVERIFY2(report.startsWith(native(m_tree->path(first))
                               + QStringLiteral(" には文字コード CP932 で読めない文字があります")),
             qPrintable(report));
    // The report names one file and counts the others. A bad list with one bad project gives 1 + 1
    // - 1 = 1, two bad projects alone give 0 + 2 - 1 = 1, and a single bad file gives 0, for which
    // the phrase must be absent.
    const int others = (badList ? 1 : 0) + badProjects - 1;
    QCOMPARE(report.contains(QStringLiteral("（ほかに%1件のファイルにも）").arg(others)), others > 0);
    QCOMPARE(report.contains(pinned::kOthers), others > 0);
    QCOMPARE(report.contains(QStringLiteral("そのままでは保存できません")), notSavable);
    QVERIFY(report.endsWith(QStringLiteral("ファイルの文字コードは設定「CodePage」で指定できます")));

    // Nothing is left over for the next load to report.
    const QString clean = m_tree->write(QStringLiteral("clean.bset"),
                                        {native(m_tree->path(QStringLiteral("P2/P2.vbp"))) + QStringLiteral("=P2")});
    QCOMPARE(document.load(clean, pass()).undecodedReport, QString());
}

void TestListDocument::listReadWithReplacementCharactersIsNotSavedOver()
{
    // The first line is plain ASCII, the second holds bytes that can only be read as replacement
    // characters. Writing those back would destroy the original bytes.
    const QByteArray bytes = "C:\\a.vbp=a\r\nC:\\" + kUndecodable + "\\b.vbp=b\r\n";
    const QString list = m_tree->writeBytes(QStringLiteral("list.bset"), bytes);
    ListDocument document;
    QVERIFY(document.load(list, pass()).result.isOk());
    document.setModified(true);

    // The load succeeded, so the refusal has to come from the save. It must leave the file's
    // bytes, the modified flag and the file name as they were.
    const Result saved = document.save(list);
    QVERIFY(!saved);
    QVERIFY2(saved.message().startsWith(QStringLiteral("コンパイルリストを保存できませんでした(") + list
                                        + QStringLiteral(")\n")),
             qPrintable(saved.message()));
    QCOMPARE(contentOf(list), bytes);
    QVERIFY(document.isModified());
    QCOMPARE(document.fileName(), native(list));

    // Without the entry that could not be read, it is written in its own code page.
    document.remove({1});
    QVERIFY(document.save(list).isOk());
    QCOMPARE(contentOf(list), QByteArray("C:\\a.vbp=a\r\n"));
    QVERIFY(!document.isModified());
}

void TestListDocument::saveWritesTheEncodingTheListWasReadIn_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty = a new list
    QTest::addColumn<QString>("key"); // the entry added before the save
    QTest::addColumn<QByteArray>("expected");

    const QString added = QStringLiteral("C:\\新\\n.vbp");
    // The added key contains 新, which must come out as the two bytes 90 56, next to the unchanged
    // bytes of the line that was read.
    QTest::newRow("CP932") << QByteArray("C:\\\x8a\x4a\x94\xad\\a.vbp=a\r\n") << added
                           << QByteArray("C:\\\x8a\x4a\x94\xad\\a.vbp=a\r\nC:\\\x90\x56\\n.vbp=n\r\n");
    // The BOM is a literal of its own because a hex escape takes in every hex digit that follows:
    // joined to "C:", the "C" would become part of \xBF.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF"
                                                  "C:\\開発\\a.vbp=a\r\n")
                                    << added
                                    << (QByteArray("\xEF\xBB\xBF")
                                        + QStringLiteral("C:\\開発\\a.vbp=a\r\nC:\\新\\n.vbp=n\r\n").toUtf8());
    QTest::newRow("new list: the legacy code page") << QByteArray() << added << QByteArray("C:\\\x90\x56\\n.vbp=n\r\n");
}

void TestListDocument::saveWritesTheEncodingTheListWasReadIn()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);

    ListDocument document;
    if (!bytes.isEmpty())
        QVERIFY(document.load(m_tree->writeBytes(QStringLiteral("in.bset"), bytes), pass()).result.isOk());
    QVERIFY(document.add(key, QStringLiteral("n")) >= 0);
    // The output file is not the one that was read and does not exist yet, so the encoding can
    // only come from what the document remembers.
    const QString out = m_tree->path(QStringLiteral("out.bset"));
    const Result saved = document.save(out);
    QVERIFY2(saved.isOk(), qPrintable(saved.message()));
    QCOMPARE(contentOf(out), expected);
    QCOMPARE(document.fileName(), out);
}

void TestListDocument::saveQuestionDecidesWhetherTheCommandGoesOn_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Outcome>("saveOutcome"); // what the save dialog and writing come to
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("asksForFile");
    QTest::addColumn<bool>("modifiedAfter");

    QTest::newRow("save, written") << Answer::Save << Outcome::Saved << true << true << false;
    QTest::newRow("save, dialog cancelled") << Answer::Save << Outcome::Cancelled << false << true << true;
    QTest::newRow("save, not written") << Answer::Save << Outcome::Failed << false << true << true;
    // In this row and the next the callback must not run. Outcome::Saved is given so that a wrong
    // call would write the file and be noticed.
    QTest::newRow("discard") << Answer::Discard << Outcome::Saved << true << false << false;
    QTest::newRow("cancel") << Answer::Cancel << Outcome::Saved << false << false << true;
}

void TestListDocument::saveQuestionDecidesWhetherTheCommandGoesOn()
{
    QFETCH(Answer, answer);
    QFETCH(Outcome, saveOutcome);
    QFETCH(bool, goesOn);
    QFETCH(bool, asksForFile);
    QFETCH(bool, modifiedAfter);

    ListDocument document;
    document.add(QStringLiteral("/p/a.vbp"), QStringLiteral("a"));
    document.setModified(true);
    bool asked = false;
    const QString out = m_tree->path(QStringLiteral("saved.bset"));
    // Stands for the save dialog and the writing. For Saved it really saves, and that clears the
    // modified flag; the other outcomes return without touching the document, so the flag must
    // stay set. On Discard the flag is cleared without this callback.
    const bool wentOn = document.settleSaveQuestion(answer, [&] {
        asked = true;
        if (saveOutcome == Outcome::Saved)
            return document.save(out) ? Outcome::Saved : Outcome::Failed;
        return saveOutcome;
    });
    QCOMPARE(wentOn, goesOn);
    QCOMPARE(asked, asksForFile);
    QCOMPARE(document.isModified(), modifiedAfter);
    QCOMPARE(QFileInfo::exists(out), asksForFile && saveOutcome == Outcome::Saved);
    // The entries stay either way: dropping them is the asking command's work.
    QCOMPARE(document.model().count(), 1);
}

void TestListDocument::stateChangesAreSignalledOnce()
{
    const QString a = m_tree->project(QStringLiteral("A"));
    const QString list = m_tree->write(QStringLiteral("a.bset"), {a + QStringLiteral("=A")});
    ListDocument document;
    QSignalSpy modified(&document, &ListDocument::modifiedChanged);
    QSignalSpy fileName(&document, &ListDocument::fileNameChanged);

    // Setting the same value twice must signal once. The load then lowers the flag, which is the
    // second signal, and sets the file name for the first time.
    document.setModified(true);
    document.setModified(true);
    QCOMPARE(modified.count(), 1);
    QVERIFY(document.load(list, pass()).result.isOk());
    QCOMPARE(modified.count(), 2);
    QCOMPARE(modified.last().at(0).toBool(), false);
    QCOMPARE(fileName.count(), 1);
    QCOMPARE(fileName.last().at(0).toString(), native(list));

    // Removing an entry raises the flag without a call to setModified(), signal 3. Clearing lowers
    // it again, signal 4, and drops the file name, the second signal of that kind.
    document.remove({0});
    QCOMPARE(modified.count(), 3);
    document.clear();
    QCOMPARE(modified.count(), 4);
    QCOMPARE(fileName.count(), 2);
    QCOMPARE(fileName.last().at(0).toString(), QString());
    QCOMPARE(document.model().count(), 0);
    QCOMPARE(document.encoding().name(), TextCodec::legacyEncoding().name());
}

// Runs on QCoreApplication, so nothing here may need a GUI application. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestListDocument)
#include "tst_listdocument.moc"

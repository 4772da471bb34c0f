// The parts the window hands its questions and files to: the stop questions
// of a close, the save dialog's loop, where list dialogs open, adding groups,
// dropped files, the start-up notices and the settings kept across starts.
#include "app/DialogService.h"
#include "app/FileChoices.h"
#include "app/ListFileDialogs.h"
#include "app/ProjectAdding.h"
#include "app/StartupNotices.h"
#include "app/WindowClosing.h"
#include "app/WindowSettings.h"
#include "compile/CompileLogWriter.h"
#include "list/ProjectListModel.h"
#include "services/PathService.h"
#include "text/Messages.h"

#include "ProjectTree.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace vbfleet;

using Step = WindowClosing::Step;
using Run = WindowClosing::Run;
Q_DECLARE_METATYPE(WindowClosing::Step)
Q_DECLARE_METATYPE(WindowClosing::Run)
Q_DECLARE_METATYPE(ListDocument::SaveOutcome)

namespace {

// Answers the questions in turn and keeps what was asked.
struct ScriptedAsk {
    QList<int> answers;
    QStringList asked;
    int operator()(const QString &prompt, int)
    {
        asked << prompt;
        return answers.isEmpty() ? mb::Cancel : answers.takeFirst();
    }
};

ListDocument::Evaluate noEvaluation()
{
    return [](ProjectListModel &, const QString &) { return QList<UndecodedFile>(); };
}

} // namespace

class TestWindowParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void stopQuestions_data();
    void stopQuestions();

    void saveAsWritesOverAChangedFileOnlyOnYes_data();
    void saveAsWritesOverAChangedFileOnlyOnYes();
    void saveAsOfAPartAsksForAnotherName_data();
    void saveAsOfAPartAsksForAnotherName();
    void saveAsThatCannotWriteSaysWhy();
    void saveQuestionOnlyForAModifiedList_data();
    void saveQuestionOnlyForAModifiedList();
    void listDialogOpensInTheNearestFolderThere();

    void groupAddsItsProjectsInItsOrder();
    void droppedFilesThatAdd();
    void compilerDialogFolder();

    void noCompilerTextCarriesTheReason();
    void startupInfoSaysEachNoticeOnce();
    void settingsAndRecentFilesOutliveTheWindow();

private:
    QTemporaryDir m_dir;
};

void TestWindowParts::stopQuestions_data()
{
    QTest::addColumn<Step>("asked");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QList<Run>>("runs"); // where the run stands after each answer
    QTest::addColumn<Step>("expected");
    QTest::addColumn<int>("questions");

    QTest::newRow("stop: yes") << Step::AskStop << QList<int> {mb::Yes} << QList<Run> {Run::Compiling}
                               << Step::StopAfterCurrent << 1;
    QTest::newRow("stop: no") << Step::AskStop << QList<int> {mb::No} << QList<Run> {Run::Compiling} << Step::Stay << 1;
    QTest::newRow("stop: run ended meanwhile")
        << Step::AskStop << QList<int> {mb::Yes} << QList<Run> {Run::WindingDown} << Step::Stay << 1;
    QTest::newRow("end now: yes, yes") << Step::OfferEndNow << QList<int> {mb::Yes, mb::Yes}
                                       << QList<Run> {Run::Stopping, Run::Stopping} << Step::StopNow << 2;
    QTest::newRow("end now: no") << Step::OfferEndNow << QList<int> {mb::No} << QList<Run> {Run::Stopping} << Step::Wait
                                 << 1;
    QTest::newRow("end now: yes, no") << Step::OfferEndNow << QList<int> {mb::Yes, mb::No}
                                      << QList<Run> {Run::Stopping, Run::Stopping} << Step::Wait << 2;
    QTest::newRow("end now: gone after the first")
        << Step::OfferEndNow << QList<int> {mb::Yes, mb::Yes} << QList<Run> {Run::None} << Step::Wait << 1;
    QTest::newRow("end now: gone after the second") << Step::OfferEndNow << QList<int> {mb::Yes, mb::Yes}
                                                    << QList<Run> {Run::Stopping, Run::None} << Step::Wait << 2;
}

void TestWindowParts::stopQuestions()
{
    QFETCH(Step, asked);
    QFETCH(QList<int>, answers);
    QFETCH(QList<Run>, runs);
    QFETCH(Step, expected);
    QFETCH(int, questions);
    ScriptedAsk ask {answers, {}};
    const auto run = [&runs] { return runs.size() > 1 ? runs.takeFirst() : runs.first(); };
    QCOMPARE(WindowClosing::stopAnswered(asked, std::ref(ask), run), expected);
    QCOMPARE(ask.asked.size(), questions);
    QCOMPARE(ask.asked.first(), msg::kStopQuestion);
    if (questions > 1)
        QCOMPARE(ask.asked[1], msg::kEndCompilerNow);
}

void TestWindowParts::saveAsWritesOverAChangedFileOnlyOnYes_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<ListDocument::SaveOutcome>("expected");
    QTest::newRow("yes") << int(mb::Yes) << ListDocument::SaveOutcome::Saved;
    QTest::newRow("no") << int(mb::No) << ListDocument::SaveOutcome::Cancelled;
}

void TestWindowParts::saveAsWritesOverAChangedFileOnlyOnYes()
{
    QFETCH(int, answer);
    QFETCH(ListDocument::SaveOutcome, expected);
    ProjectTree tree(m_dir.filePath(QStringLiteral("changed-") + QString::fromLatin1(QTest::currentDataTag())));
    const QString path = tree.writeBytes(QStringLiteral("list.bset"), "/p/A.vbp=A\r\n");
    ListDocument document;
    QVERIFY(document.load(path, noEvaluation()).result);
    const QByteArray theirs = "/p/B.vbp=B\r\n";
    tree.writeBytes(QStringLiteral("list.bset"), theirs);

    QStringList offered;
    ScriptedAsk ask {{answer}, {}};
    const auto choose = [&](const QString &name) -> std::optional<QString> {
        offered << name;
        return path;
    };
    QCOMPARE(saveListAs(document, choose, std::ref(ask)), expected);
    // The document's names are native, as the user reads them.
    QCOMPARE(offered, QStringList {QDir::toNativeSeparators(path)});
    QCOMPARE(ask.asked, QStringList {msg::kListChangedOverwrite});
    QCOMPARE(contentOf(path) == theirs, expected != ListDocument::SaveOutcome::Saved);
}

void TestWindowParts::saveAsOfAPartAsksForAnotherName_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<ListDocument::SaveOutcome>("expected");
    QTest::newRow("ok, another name") << int(mb::Ok) << ListDocument::SaveOutcome::Saved;
    QTest::newRow("cancel") << int(mb::Cancel) << ListDocument::SaveOutcome::Cancelled;
}

void TestWindowParts::saveAsOfAPartAsksForAnotherName()
{
    QFETCH(int, answer);
    QFETCH(ListDocument::SaveOutcome, expected);
    QByteArray bytes;
    for (int i = 0; i <= ProjectListModel::kMaxEntries; ++i)
        bytes += "/p/P" + QByteArray::number(i) + ".vbp=P\r\n";
    ProjectTree tree(m_dir.filePath(QStringLiteral("part-") + QString::fromLatin1(QTest::currentDataTag())));
    const QString path = tree.writeBytes(QStringLiteral("long.bset"), bytes);
    const QString other = tree.path(QStringLiteral("part.bset"));
    ListDocument document;
    QVERIFY(document.load(path, noEvaluation()).full);

    QStringList offered;
    const QString native = QDir::toNativeSeparators(path);
    QStringList chosen {native, QDir::toNativeSeparators(other)};
    ScriptedAsk ask {{answer}, {}};
    const auto choose = [&](const QString &name) -> std::optional<QString> {
        offered << name;
        return chosen.takeFirst();
    };
    QCOMPARE(saveListAs(document, choose, std::ref(ask)), expected);
    QCOMPARE(ask.asked, QStringList {msg::listHoldsPart(native, ProjectListModel::kMaxEntries)});
    QCOMPARE(contentOf(path), bytes);
    if (expected == ListDocument::SaveOutcome::Saved) {
        // The second dialog offers no name: the list's own is the one refused.
        QCOMPARE(offered, (QStringList {native, QString()}));
        QCOMPARE(document.fileName(), QDir::toNativeSeparators(other));
    } else {
        QCOMPARE(offered, QStringList {native});
        QVERIFY(!QFile::exists(other));
    }
}

void TestWindowParts::saveAsThatCannotWriteSaysWhy()
{
    ListDocument document;
    QVERIFY(document.add(QStringLiteral("/p/A.vbp"), QStringLiteral("A")) >= 0);
    ProjectTree tree(m_dir.filePath(QStringLiteral("unwritable")));
    const QString underAFile = tree.writeBytes(QStringLiteral("plain"), "x") + QStringLiteral("/list.bset");
    ScriptedAsk ask;
    QCOMPARE(saveListAs(
                 document, [&](const QString &) { return std::optional<QString>(underAFile); }, std::ref(ask)),
             ListDocument::SaveOutcome::Failed);
    QCOMPARE(ask.asked.size(), 1);
    QVERIFY(!ask.asked.first().isEmpty());

    // A cancelled dialog asks nothing and writes nothing.
    ScriptedAsk none;
    QCOMPARE(saveListAs(
                 document, [](const QString &) { return std::optional<QString>(); }, std::ref(none)),
             ListDocument::SaveOutcome::Cancelled);
    QVERIFY(none.asked.isEmpty());
}

void TestWindowParts::saveQuestionOnlyForAModifiedList_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<int>("saves");
    QTest::newRow("unmodified") << false << int(mb::Cancel) << true << 0;
    QTest::newRow("yes") << true << int(mb::Yes) << true << 1;
    QTest::newRow("no") << true << int(mb::No) << true << 0;
    QTest::newRow("cancel") << true << int(mb::Cancel) << false << 0;
}

void TestWindowParts::saveQuestionOnlyForAModifiedList()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, goOn);
    QFETCH(int, saves);
    ListDocument document;
    document.setModified(modified);
    ScriptedAsk ask {{answer}, {}};
    int saved = 0;
    const auto saveAs = [&] {
        ++saved;
        return ListDocument::SaveOutcome::Saved;
    };
    QCOMPARE(querySaveList(document, std::ref(ask), saveAs), goOn);
    QCOMPARE(saved, saves);
    QCOMPARE(ask.asked.size(), modified ? 1 : 0);
}

void TestWindowParts::listDialogOpensInTheNearestFolderThere()
{
    ProjectTree tree(m_dir.filePath(QStringLiteral("folders")));
    const QString list = tree.writeBytes(QStringLiteral("lists/a.bset"), "");
    const QString lists = QDir::toNativeSeparators(PathService::folderOf(list));
    QCOMPARE(existingFolderFor(lists), lists);
    QCOMPARE(existingFolderFor(lists + QDir::separator() + QStringLiteral("gone") + QDir::separator()
                               + QStringLiteral("deeper")),
             lists);
    QCOMPARE(existingFolderFor(QString()), QDir::toNativeSeparators(QDir::homePath()));
    QCOMPARE(existingFolderFor(QStringLiteral("relative")), QDir::toNativeSeparators(QDir::homePath()));

    QCOMPARE(offeredName(list), list);
    QCOMPARE(offeredName(QDir(m_dir.filePath(QStringLiteral("gone"))).filePath(QStringLiteral("b.bset"))),
             QStringLiteral("b.bset"));
    QCOMPARE(offeredName(QString()), QString());
}

void TestWindowParts::groupAddsItsProjectsInItsOrder()
{
    ProjectTree tree(m_dir.filePath(QStringLiteral("group")));
    const QString group = tree.write(QStringLiteral("all.vbg"),
                                     {QStringLiteral("VBGROUP 5.0"), QStringLiteral("StartupProject=B\\B.vbp"),
                                      QStringLiteral("Project=A\\A.vbp"), QStringLiteral("Project=C=1\\C.vbp")});
    ListDocument document;
    QList<int> evaluated;
    const AddedProjects added
        = addProjects(document, group, QStringLiteral("all.vbg"), [&](int row) { evaluated << row; });
    QVERIFY(added.added);
    QVERIFY(!added.full);
    QCOMPARE(document.model().count(), 2);
    QCOMPARE(PathService::fileNameOf(document.model().entryAt(0).key), QStringLiteral("B.vbp"));
    QCOMPARE(PathService::fileNameOf(document.model().entryAt(1).key), QStringLiteral("A.vbp"));
    QCOMPARE(evaluated, (QList<int> {0, 1}));
    QCOMPARE(added.leftOut.size(), 1);
    QVERIFY(added.leftOut.first().contains(QStringLiteral("C=1")));

    // A project already there counts as found and is evaluated again.
    const QString b = document.model().entryAt(0).key;
    evaluated.clear();
    QVERIFY(addProjects(document, b, QStringLiteral("B.vbp"), [&](int row) { evaluated << row; }).added);
    QCOMPARE(document.model().count(), 2);
    QCOMPARE(evaluated, QList<int> {0});
}

void TestWindowParts::droppedFilesThatAdd()
{
    ProjectTree tree(m_dir.filePath(QStringLiteral("dropped")));
    const QString project = tree.writeBytes(QStringLiteral("a.VBP"), "Type=Exe\r\n");
    const QString group = tree.writeBytes(QStringLiteral("b.vbg"), "VBGROUP 5.0\r\n");
    const QString other = tree.writeBytes(QStringLiteral("c.txt"), "x");
    QVERIFY(QDir().mkpath(tree.path(QStringLiteral("d.vbp"))));
    const QList<QUrl> urls {QUrl::fromLocalFile(other),
                            QUrl::fromLocalFile(group),
                            QUrl::fromLocalFile(tree.path(QStringLiteral("d.vbp"))),
                            QUrl::fromLocalFile(tree.path(QStringLiteral("missing.vbp"))),
                            QUrl(QStringLiteral("https://example.invalid/e.vbp")),
                            QUrl::fromLocalFile(project)};
    QCOMPARE(filesThatAdd(urls), (QStringList {QDir::toNativeSeparators(group), QDir::toNativeSeparators(project)}));
}

void TestWindowParts::compilerDialogFolder()
{
    ProjectTree tree(m_dir.filePath(QStringLiteral("compiler")));
    const QString vb = tree.writeBytes(QStringLiteral("vb/VB6.EXE"), "MZ");
    const QString cwd = QDir::toNativeSeparators(QDir::currentPath());
    QCOMPARE(vbfleet::compilerDialogFolder(vb), PathService::folderOf(vb));
    QCOMPARE(vbfleet::compilerDialogFolder(PathService::folderOf(vb)), cwd);
    QCOMPARE(vbfleet::compilerDialogFolder(tree.path(QStringLiteral("vb/VB5.EXE"))), cwd);
    QCOMPARE(vbfleet::compilerDialogFolder(QString()), cwd);
}

void TestWindowParts::noCompilerTextCarriesTheReason()
{
    QCOMPARE(noCompilerText(Result::failure(QString())), msg::kNoCompiler);
    QCOMPARE(noCompilerText(Result::failure(QStringLiteral("no wine"))),
             msg::kNoCompiler + QStringLiteral("\nno wine"));
}

void TestWindowParts::startupInfoSaysEachNoticeOnce()
{
    ProjectTree tree(m_dir.filePath(QStringLiteral("log")));
    const QString besideProgram = tree.path(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(besideProgram));
    const CompileLogWriter beside = compileLog(besideProgram, tree.path(QStringLiteral("fallback")));
    QVERIFY(!beside.usesFallback());
    // A folder below a file cannot be made: the log goes to the fallback.
    const QString underAFile = tree.writeBytes(QStringLiteral("plain"), "x") + QStringLiteral("/program");
    const CompileLogWriter moved = compileLog(underAFile, tree.path(QStringLiteral("fallback")));
    QVERIFY(moved.usesFallback());

    const QString second = QStringLiteral("another window may run");
    QCOMPARE(startupInfoText(QString(), beside), QString());
    QCOMPARE(startupInfoText(second, beside), second);
    QCOMPARE(startupInfoText(QString(), moved), msg::logInFallback(moved.path()));
    QCOMPARE(startupInfoText(second, moved), second + QStringLiteral("  ") + msg::logInFallback(moved.path()));
}

void TestWindowParts::settingsAndRecentFilesOutliveTheWindow()
{
    const QString file = m_dir.filePath(QStringLiteral("settings.ini"));
    const QString list = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("one.bset")));
    {
        WindowSettings settings(file, QStringLiteral("vbfleet"));
        Config config = settings.read(QDir::currentPath());
        config.view = 2;
        config.compiler = QStringLiteral("C:\\VB\\VB6.EXE");
        settings.recentFiles().add(list);
        settings.write(config);
    }
    WindowSettings again(file, QStringLiteral("vbfleet"));
    const Config config = again.read(QDir::currentPath());
    QCOMPARE(config.view, 2);
    QCOMPARE(config.compiler, QStringLiteral("C:\\VB\\VB6.EXE"));
    QCOMPARE(again.recentFiles().files(), QStringList {list});
    // Another program's section keeps its own.
    WindowSettings other(file, QStringLiteral("other"));
    QVERIFY(other.recentFiles().files().isEmpty());
}

QTEST_GUILESS_MAIN(TestWindowParts)
#include "tst_windowparts.moc"

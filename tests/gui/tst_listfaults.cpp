// The window's side of lists that others change, lists cut at the limit,
// projects a list cannot hold and the folder the list dialogs fall back to.
#include "WindowFixture.h"

#include "app/StatusBar.h"
#include "list/ProjectListModel.h"
#include "text/Messages.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

using namespace vbfleet;

namespace {

// Builds what a drag of files from a file manager would carry: one local file URL for each path,
// in the given order. The caller owns the data, while AddDroppedProjects gets only the raw
// pointer, so the owner has to live through that call.
std::unique_ptr<QMimeData> fileDrop(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

// Every line is ended, the last one too, so {"keep=me"} gives "keep=me\r\n" and an empty list
// gives no bytes. The result is compared whole with a saved file, which makes a missing final line
// end a failure.
QByteArray crlf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// The window with a usable compiler, past what its load says.
frmComp &loaded(WindowFixture &f)
{
    f.useStandInCompiler();
    frmComp &w = f.load();
    // The tests count messages and dialogs exactly and read them by index, so entries left over
    // from the load would shift messages[0] and break the sizes.
    f.dialogs.messages.clear();
    f.dialogs.fileDialogs.clear();
    return w;
}

} // namespace

// Qt Test runs the private slots as tests and fills the table of a test from the slot with the
// same name and the _data suffix. Each test builds its own WindowFixture, so no window or queued
// answer passes from one to the next.
class TestListFaultsWindow : public QObject {
    Q_OBJECT

private slots:
    void saveOverAListChangedByOthersAsks_data();
    void saveOverAListChangedByOthersAsks();
    void activationOffersToReadAChangedListAgain();
    void saveDialogFallsBackToTheNearestFolderThatIsThere();
    void listCutAtTheLimitIsSavedOnlyUnderAnotherName();
    void projectWithEqualsInItsPathIsNotAdded_data();
    void projectWithEqualsInItsPathIsNotAdded();
};

void TestListFaultsWindow::saveOverAListChangedByOthersAsks_data()
{
    // The answer is stored as int, and the QFETCH in the test must name that same type.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("yes writes") << int(mb::Yes) << true;
    QTest::newRow("no keeps their change") << int(mb::No) << false;
}

// Saves the same list twice, first with the file untouched and then after it was rewritten behind
// the window's back. Only the second save may ask, and the answer decides whose content survives.
void TestListFaultsWindow::saveOverAListChangedByOthersAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, written);
    WindowFixture f;
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString a = tree.project(QStringLiteral("A"));
    const QString b = tree.project(QStringLiteral("B"));
    frmComp &w = loaded(f);
    f.loadProjects({a});
    const QString list = w.fileName();

    // Saved without a question while nobody else wrote it.
    w.setListModified(true);
    f.dialogs.fileAnswers = {list};
    w.SaveCompileList();
    QVERIFY(f.dialogs.messages.isEmpty());

    // Someone on the shared drive adds a project.
    const QByteArray theirs = crlf({a + QStringLiteral("=A.vbp"), b + QStringLiteral("=B.vbp")});
    // Writing the bytes directly goes round the window, so the file now differs from what the
    // window itself last saved there.
    ProjectTree(f.path(QStringLiteral("lists"))).writeBytes(QStringLiteral("list.bset"), theirs);
    // Set again so that the flag can tell the outcomes apart at the end: a save that went through
    // clears it, a declined one leaves it set.
    w.setListModified(true);
    f.dialogs.fileAnswers = {list};
    f.dialogs.answers = {answer};
    w.SaveCompileList();
    QCOMPARE(f.dialogs.prompts(), QStringList {msg::kListChangedOverwrite});
    // The mask keeps the low three bits, where the set of buttons is held; an icon or other flags
    // in the box do not affect the comparison.
    QCOMPARE(f.dialogs.messages[0].flags & 7, int(mb::YesNo));
    // The window still has A as its only row, so Yes drops the B the others added, and No leaves
    // their two lines byte for byte.
    QCOMPARE(contentOf(list), written ? crlf({a + QStringLiteral("=A.vbp")}) : theirs);
    QCOMPARE(w.listModified(), !written);
}

void TestListFaultsWindow::activationOffersToReadAChangedListAgain()
{
    WindowFixture f;
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString a = tree.project(QStringLiteral("A"));
    const QString b = tree.project(QStringLiteral("B"));
    frmComp &w = loaded(f);
    f.loadProjects({a});
    // A second window is needed because the window under test can only be activated anew after it
    // has lost the activation.
    QWidget other;
    other.show();
    // The user switches to another window and back.
    const auto activate = [&w, &other]() -> bool {
        other.activateWindow();
        // Waiting here makes the loss of activation certain before the window is activated again.
        // The lambda returns a bool so that the caller's QVERIFY ends the whole test on a timeout,
        // not just the lambda.
        if (!QTest::qWaitFor([&other] { return other.isActiveWindow(); }))
            return false;
        w.activateWindow();
        return QTest::qWaitFor([&w] { return w.isActiveWindow(); });
    };

    // Nothing changed: no question.
    QVERIFY(activate());
    QVERIFY(f.dialogs.messages.isEmpty());

    const QByteArray theirs = crlf({a + QStringLiteral("=A.vbp"), b + QStringLiteral("=B.vbp")});
    ProjectTree(f.path(QStringLiteral("lists"))).writeBytes(QStringLiteral("list.bset"), theirs);
    // Declined once, not asked again for the same change.
    f.dialogs.answers = {mb::No};
    QVERIFY(activate());
    QCOMPARE(f.dialogs.prompts(), QStringList {msg::kListChangedReadAgain});
    // The file names two projects by now, so a single row shows that declining left the window's
    // rows alone.
    QCOMPARE(w.projectModel()->count(), 1);
    // No further answer is queued and the file is as it was when declined, so the number of
    // messages has to stay at one.
    QVERIFY(activate());
    QCOMPARE(f.dialogs.messages.size(), 1);

    // A further change, accepted: the rows are the file's.
    const QByteArray again = crlf({b + QStringLiteral("=B.vbp")});
    ProjectTree(f.path(QStringLiteral("lists"))).writeBytes(QStringLiteral("list.bset"), again);
    f.dialogs.answers = {mb::Yes};
    QVERIFY(activate());
    QCOMPARE(f.dialogs.messages.size(), 2);
    // The count was 1 before the reload as well and proves little alone; the key in the next
    // check, B in place of A, shows that the rows were replaced.
    QCOMPARE(w.projectModel()->count(), 1);
    QCOMPARE(w.projectModel()->entryAt(0).key, b);
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(), QStringLiteral("1件のファイル"));

    // Unsaved rows are never offered to be replaced.
    ProjectTree(f.path(QStringLiteral("lists"))).writeBytes(QStringLiteral("list.bset"), theirs);
    // The file has just changed again, from one line to two, so only the modified flag can be what
    // keeps the window from asking. The total stays at two.
    w.setListModified(true);
    QVERIFY(activate());
    QCOMPARE(f.dialogs.messages.size(), 2);
}

void TestListFaultsWindow::saveDialogFallsBackToTheNearestFolderThatIsThere()
{
    WindowFixture f;
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString a = tree.project(QStringLiteral("A"));
    const QString list = ProjectTree(f.path(QStringLiteral("shares/team/lists")))
                             .write(QStringLiteral("list.bset"), {a + QStringLiteral("=A")});
    frmComp &w = loaded(f);
    w.LoadCompileList(list);
    QVERIFY(WindowFixture::waitForPassOf(w));
    // Removes shares/team together with the lists folder in it. Of the list's path only shares is
    // left, which is therefore the nearest folder both dialogs can start in.
    QVERIFY(QDir(f.path(QStringLiteral("shares/team"))).removeRecursively());
    // The folder the last evaluation left current holds a file of the same name.
    const QString elsewhere = ProjectTree(f.path(QStringLiteral("elsewhere")))
                                  .write(QStringLiteral("list.bset"), {QStringLiteral("keep=me")});
    QDir::setCurrent(f.path(QStringLiteral("elsewhere")));

    // No file name is queued for either dialog; what counts is the state each one was opened with.
    w.SaveCompileList();
    w.OpenCompileListDialog();
    QCOMPARE(f.dialogs.fileDialogs.size(), 2);
    for (const auto &dialog : f.dialogs.fileDialogs) {
        const FileDialogState &state = dialog.state;
        QCOMPARE(state.initialDir, QDir::toNativeSeparators(f.path(QStringLiteral("shares"))));
        // The name is offered in that folder, not in the current one.
        const QString offered = QDir::cleanPath(QDir(state.initialDir).filePath(state.fileName));
        // QDir::filePath returns an absolute name unchanged, so the check holds for a bare
        // list.bset joined to the folder as well as for a full path that already points into
        // shares.
        QCOMPARE(offered, f.path(QStringLiteral("shares/list.bset")));
    }
    // The file of the same name in the current directory must come through both dialogs untouched.
    QCOMPARE(contentOf(elsewhere), crlf({QStringLiteral("keep=me")}));
}

void TestListFaultsWindow::listCutAtTheLimitIsSavedOnlyUnderAnotherName()
{
    WindowFixture f;
    QByteArray bytes;
    // The bound is inclusive, so the file gets kMaxEntries + 1 lines, one more than the model
    // takes. The projects need not exist, as only the number of entries matters.
    for (int i = 0; i <= ProjectListModel::kMaxEntries; ++i)
        bytes += QFile::encodeName(f.path(QStringLiteral("p/P%1.vbp=P").arg(i))) + "\r\n";
    const QString list = ProjectTree(f.path(QStringLiteral("lists"))).writeBytes(QStringLiteral("long.bset"), bytes);
    frmComp &w = loaded(f);
    w.LoadCompileList(list);
    QVERIFY(WindowFixture::waitForPassOf(w));
    QCOMPARE(w.projectModel()->count(), ProjectListModel::kMaxEntries);
    QCOMPARE(f.dialogs.prompts(), QStringList {msg::listFull(ProjectListModel::kMaxEntries)});
    f.dialogs.messages.clear();

    // Save offers the list's own name; choosing it says why not and asks again.
    const QString copy = f.path(QStringLiteral("lists/part.bset"));
    // Two answers for one save: the list's own name is refused and brings up a second dialog,
    // which takes the copy.
    f.dialogs.fileAnswers = {list, copy};
    f.dialogs.answers = {mb::Ok};
    w.SaveCompileList();
    QCOMPARE(f.dialogs.prompts(),
             QStringList {msg::listHoldsPart(QDir::toNativeSeparators(list), ProjectListModel::kMaxEntries)});
    QCOMPARE(f.dialogs.fileDialogs.size(), 2);
    // The second dialog offers no name, so the refused one is not proposed again.
    QVERIFY(f.dialogs.fileDialogs[1].state.fileName.isEmpty());
    // The file keeps all its lines, including the one that did not fit into the window.
    QCOMPARE(contentOf(list), bytes);
    QCOMPARE(w.fileName(), copy);
    QVERIFY(!w.listModified());

    // Cancel keeps everything as it was.
    w.LoadCompileList(list);
    QVERIFY(WindowFixture::waitForPassOf(w));
    // Loading the long list again reports the limit again; that message is dropped so that the
    // count below covers the save alone.
    f.dialogs.messages.clear();
    w.setListModified(true);
    // Only the refused name is queued this time, which leaves the second dialog without a choice
    // and the save unfinished.
    f.dialogs.fileAnswers = {list};
    w.SaveCompileList();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(contentOf(list), bytes);
    QVERIFY(w.listModified());
}

void TestListFaultsWindow::projectWithEqualsInItsPathIsNotAdded_data()
{
    QTest::addColumn<QString>("how");
    // Each row names a route by which projects enter the window; the test picks its branch by this
    // word.
    QTest::newRow("add dialog") << QStringLiteral("add");
    QTest::newRow("drop") << QStringLiteral("drop");
    QTest::newRow("group in the add dialog") << QStringLiteral("group");
    QTest::newRow("group opened") << QStringLiteral("open");
}

// A list line is split at its first equals sign, so a key such as a=b/App/App.vbp could not be
// read back as the same project. Each route must turn it away with one message and still take the
// other project it was given.
void TestListFaultsWindow::projectWithEqualsInItsPathIsNotAdded()
{
    QFETCH(QString, how);
    WindowFixture f;
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString odd = tree.project(QStringLiteral("a=b/App"));
    const QString plain = tree.project(QStringLiteral("Plain"));
    const QString group = tree.write(
        QStringLiteral("both.vbg"),
        {QStringLiteral("VBGROUP 5.0"), QStringLiteral("StartupProject=") + plain, QStringLiteral("Project=") + odd});
    frmComp &w = loaded(f);
    if (how == u"add") {
        f.dialogs.fileAnswers = {odd};
        w.AddProjectsDialog();
        QVERIFY(WindowFixture::waitForPassOf(w));
    } else if (how == u"drop") {
        const auto data = fileDrop({odd, plain});
        w.AddDroppedProjects(data.get());
        QVERIFY(WindowFixture::waitForPassOf(w));
    } else if (how == u"group") {
        f.dialogs.fileAnswers = {group};
        w.AddProjectsDialog();
        QVERIFY(WindowFixture::waitForPassOf(w));
    } else {
        w.LoadCompileList(group);
        QVERIFY(WindowFixture::waitForPassOf(w));
    }
    // A drop and a group name their projects as the system spells paths.
    QCOMPARE(f.dialogs.prompts(),
             QStringList {msg::keysHoldEquals({how == u"add" ? odd : QDir::toNativeSeparators(odd)})});
    // With "add" the model is empty and this loop checks nothing, which is why the count is
    // compared as well: 0 for the dialog that was given only the odd project, 1 for the other
    // routes.
    for (int row = 0; row < w.projectModel()->count(); ++row)
        QCOMPARE(w.projectModel()->entryAt(row).key, how == u"add" ? plain : QDir::toNativeSeparators(plain));
    QCOMPARE(w.projectModel()->count(), how == u"add" ? 0 : 1);
}

int main(int argc, char **argv)
{
    // QApplication reads the variable when it is constructed, so it has to be set before. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestListFaultsWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listfaults.moc"

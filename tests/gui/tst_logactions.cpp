// What the user does with the log: clicks that select without scrolling
// sideways, copying and saving its rows, opening the file a compiler message
// names, and long texts cut in the middle with the whole text as a tooltip.
#include "TinyDisk.h"
#include "WindowCommands.h"

#include "app/ElidingDelegate.h"
#include "app/LogView.h"
#include "compile/CompilerMessageLocation.h"

#include <QClipboard>
#include <QHelpEvent>
#include <QScrollBar>

class TestLogActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_testHandler = qInstallMessageHandler(dropPlatformNotices); }
    void clickSelectsWithoutScrollingSideways_data();
    void clickSelectsWithoutScrollingSideways();
    void copyPutsTheSelectedRowsOnTheClipboard_data();
    void copyPutsTheSelectedRowsOnTheClipboard();
    void saveWritesTheWholeLogAsUtf8_data();
    void saveWritesTheWholeLogAsUtf8();
    void saveOnAFullDiskSaysSoAndKeepsTheOldFile();
    void messageOpensItsFileInTheEditor_data();
    void messageOpensItsFileInTheEditor();
    void aRunsMessageOpensTheProjectsFile();
    void whatCannotOpenSaysSoInAHint_data();
    void whatCannotOpenSaysSoInAHint();
    void cutTextsShowTheirWholeTextAsTooltip_data();
    void cutTextsShowTheirWholeTextAsTooltip();
};

namespace {

// Paths as the system compares them: on Windows any letter case names the
// same file, so the path may stay as the message names it.
bool samePath(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

bool sameArguments(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!samePath(a[i], b[i]))
            return false;
    }
    return true;
}

LogRow headerRow(const QString &project, int run = 1)
{
    LogRow row;
    row.kind = LogRow::Kind::Header;
    row.key = project + u':' + QString::number(run);
    row.name = project;
    row.date = QStringLiteral("2024/03/07 10:15:00");
    row.comment = pinned::kBuilt;
    return row;
}

LogRow messageRow(const QString &project, int n, const QString &text, int run = 1)
{
    LogRow row;
    row.kind = LogRow::Kind::Message;
    row.key = project + u':' + QString::number(run) + u':' + QString::number(n);
    row.comment = text;
    row.project = project;
    return row;
}

LogView *logOf(frmComp &w)
{
    return static_cast<LogView *>(w.logList());
}

// The centre of a row's cell in a column, in the viewport's coordinates.
QPoint cellCentre(QTreeView *view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// A user's double-click: the first click selects, the second opens.
void doubleClick(QWidget *viewport, const QPoint &at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// The tooltip a pause of the mouse over a point of the viewport shows, or
// nothing when none shows.
std::optional<QString> tooltipAt(QAbstractItemView *view, const QPoint &at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    if (!QToolTip::isVisible())
        return std::nullopt;
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text;
}

const QString kJapaneseProject = QStringLiteral("C:\\ﾌﾟﾛｼﾞｪｸﾄ\\販売管理\\販売管理.vbp");
const QString kJapaneseMessage
    = QStringLiteral("Compile error in File '画面\\ﾒｲﾝ画面.frm', Line 42 : 変数が定義されていません");

} // namespace

void TestLogActions::clickSelectsWithoutScrollingSideways_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("scrolled"); // pixels the list is scrolled right before the click
    QTest::newRow("a message's cell, the list at its left edge") << 2 << 0;
    QTest::newRow("a message's cell, the list scrolled") << 2 << 700;
    QTest::newRow("the name cell, the list scrolled a little") << 0 << 40;
}

void TestLogActions::clickSelectsWithoutScrollingSideways()
{
    QFETCH(int, column);
    QFETCH(int, scrolled);
    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    LogView *log = logOf(w);
    const QString project = QStringLiteral("C:\\Projects\\App\\App.vbp");
    log->append(headerRow(project));
    for (int n = 1; n <= 3; ++n)
        log->append(messageRow(
            project, n, QStringLiteral("Compile error in File 'frmMain.frm', Line %1 : ").arg(n) + QString(400, u'x')));
    // A comment column far wider than the list, as a user who widens it to
    // read long messages leaves it.
    log->header()->resizeSection(2, log->viewport()->width() * 4);
    QCoreApplication::processEvents();
    QScrollBar *bar = log->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QVERIFY(bar->maximum() > scrolled);
    bar->setValue(scrolled);
    const int before = bar->value();

    // A point of the cell that is in sight, near the viewport's left edge.
    QRect cell = log->visualRect(log->model()->index(2, column));
    cell = cell.intersected(log->viewport()->rect());
    QVERIFY(!cell.isEmpty());
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 5, cell.center().y()));

    QCOMPARE(log->selectedRows(), QList<int> {2});
    QCOMPARE(bar->value(), before);
    // The keyboard moves the current row up and down, also without a jump.
    QTest::keyClick(log, Qt::Key_Down);
    QCOMPARE(log->selectedRows(), QList<int> {3});
    QCOMPARE(bar->value(), before);
}

void TestLogActions::copyPutsTheSelectedRowsOnTheClipboard_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+C on the log") << "keys";
    QTest::newRow("the Edit menu's item") << "menu";
    QTest::newRow("the log's context menu") << "context";
}

void TestLogActions::copyPutsTheSelectedRowsOnTheClipboard()
{
    QFETCH(QString, how);
    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    LogView *log = logOf(w);
    // row 0 is the blank row of the load
    log->append(headerRow(kJapaneseProject)); // 1
    log->append(messageRow(kJapaneseProject, 1, kJapaneseMessage)); // 2
    log->append(messageRow(kJapaneseProject, 2, QStringLiteral("\tkeeps its tab"))); // 3
    log->append(headerRow(QStringLiteral("C:\\b.vbp"))); // 4
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // A header, the second message and the blank row, picked by the user
    // out of order; they are copied in the log's order.
    log->selectionModel()->select(log->model()->index(3, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    log->selectionModel()->select(log->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    log->selectionModel()->select(log->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The current cell, which the view's own copy would take, is not selected.
    log->selectionModel()->setCurrentIndex(log->model()->index(2, 2), QItemSelectionModel::NoUpdate);
    QCOMPARE(log->selectedRows(), (QList<int> {0, 1, 3}));

    if (how == u"keys") {
        log->setFocus();
        QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    } else if (how == u"menu") {
        const SeenMenu edit = openFromMenuBar(w, QStringLiteral("mnuEdit"));
        QVERIFY(edit.enabled.contains(w.menuItem(MenuItem::EditCopyLog)->objectName()));
        w.menuItem(MenuItem::EditCopyLog)->trigger();
    } else {
        QWidget *viewport = log->viewport();
        const QPoint at = cellCentre(log, 1, 2);
        const SeenMenu seen = whileMenuRuns([&] { QTest::mousePress(viewport, Qt::RightButton, {}, at); },
                                            QStringLiteral("ログをコピー(&C)"));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        QVERIFY(seen.shown);
    }

    const QString expected = QStringLiteral("\n") + kJapaneseProject + QStringLiteral("\t2024/03/07 10:15:00\t")
        + pinned::kBuilt + QStringLiteral("\n\t\t\tkeeps its tab\n");
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestLogActions::saveWritesTheWholeLogAsUtf8_data()
{
    QTest::addColumn<QString>("name"); // the file, in the test's folder
    QTest::addColumn<bool>("existing");
    QTest::newRow("a new file with a Japanese name") << QStringLiteral("ﾛｸﾞ/コンパイル結果.txt") << false;
    QTest::newRow("over an existing file") << QStringLiteral("out/log.txt") << true;
}

void TestLogActions::saveWritesTheWholeLogAsUtf8()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    LogView *log = logOf(w);
    log->append(headerRow(kJapaneseProject));
    log->append(messageRow(kJapaneseProject, 1, kJapaneseMessage));
    const QString path = QDir::toNativeSeparators(f.path(name));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (existing) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'o'));
    }
    f.dialogs.fileAnswers = {path};

    w.menuItem(MenuItem::EditSaveLog)->trigger();

    QCOMPARE(f.dialogs.fileDialogs.size(), 1);
    const ScriptedDialogService::FileDialog &asked = f.dialogs.fileDialogs[0];
    QCOMPARE(asked.mode, FileDialogMode::Save);
    QCOMPARE(asked.state.title, QStringLiteral("ログを保存"));
    QVERIFY(asked.state.flags & fd::OverwritePrompt);
    QVERIFY(f.dialogs.messages.isEmpty());
#ifdef Q_OS_WIN
    const QByteArray lineEnd = "\r\n";
#else
    const QByteArray lineEnd = "\n";
#endif
    // The names and texts as UTF-8 whatever the code page of compile lists,
    // the blank row of the load first.
    const QByteArray expected = lineEnd + kJapaneseProject.toUtf8() + "\t2024/03/07 10:15:00\t"
        + pinned::kBuilt.toUtf8() + lineEnd + "\t\t" + kJapaneseMessage.toUtf8() + lineEnd;
    QCOMPARE(contentOf(path), expected);
    // Nothing is left beside it.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Cancelling the dialog writes nothing.
    w.menuItem(MenuItem::EditSaveLog)->trigger();
    QCOMPARE(f.dialogs.fileDialogs.size(), 2);
    QCOMPARE(contentOf(path), expected);
}

void TestLogActions::saveOnAFullDiskSaysSoAndKeepsTheOldFile()
{
    TinyDisk disk(64 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    LogView *log = logOf(w);
    const QString path = disk.filePath(QStringLiteral("log.txt"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the log of yesterday\n");
    }
    // More than the disk holds beside the old file.
    const QString project = QStringLiteral("C:\\Projects\\App\\App.vbp");
    log->append(headerRow(project));
    for (int n = 1; n <= 2000; ++n)
        log->append(messageRow(
            project, n, QStringLiteral("Compile error in File 'frmMain.frm', Line %1 : ").arg(n) + QString(60, u'x')));
    f.dialogs.fileAnswers = {path};

    w.menuItem(MenuItem::EditSaveLog)->trigger();

    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages[0].prompt.startsWith(QStringLiteral("ログを保存できません: ") + path),
             qPrintable(f.dialogs.messages[0].prompt));
    QCOMPARE(f.dialogs.messages[0].flags, int(mb::Exclamation));
    QCOMPARE(contentOf(path), QByteArray("the log of yesterday\n"));
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"log.txt"});
}

void TestLogActions::messageOpensItsFileInTheEditor_data()
{
    QTest::addColumn<QString>("editor"); // the "Editor" setting
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("opened"); // relative to the tree, empty: nothing starts
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments"); // "%f": the file as the disk spells it
    const QStringList gedit {"+12", "%f"};
    const QString error12 = QStringLiteral("Compile error in File 'frmMain.frm', Line 12 : Variable not defined");
    QTest::newRow("double-click, an editor set") << "gedit +%l %f" << error12 << "double-click"
                                                 << "App/frmMain.frm"
                                                 << "gedit" << gedit;
    QTest::newRow("Enter") << "gedit +%l %f" << error12 << "enter"
                           << "App/frmMain.frm"
                           << "gedit" << gedit;
    QTest::newRow("no editor set: the desktop's program") << "" << error12 << "double-click"
                                                          << "App/frmMain.frm"
                                                          << "" << QStringList {};
    QTest::newRow("letter case and ..\\ as Windows writes them")
        << "kate --line %l %f"
        << "Compile Error in File '..\\SHARED\\common.BAS', Line 3 : Type mismatch"
        << "double-click"
        << "Shared/Common.bas"
        << "kate" << QStringList {"--line", "3", "%f"};
    QTest::newRow("a Japanese name") << "gedit +%l %f" << kJapaneseMessage << "enter"
                                     << QStringLiteral("App/画面/ﾒｲﾝ画面.frm") << "gedit" << QStringList {"+42", "%f"};
    QTest::newRow("a message that names no file") << "gedit +%l %f"
                                                  << "Build of 'App.exe' failed."
                                                  << "double-click"
                                                  << ""
                                                  << "" << QStringList {};
    QTest::newRow("a file that is not on the disk") << "gedit +%l %f"
                                                    << "Compile error in File 'frmGone.frm', Line 1 : x"
                                                    << "double-click"
                                                    << ""
                                                    << "" << QStringList {};
    QTest::newRow("the header row") << "gedit +%l %f" << error12 << "header"
                                    << ""
                                    << "" << QStringList {};
}

void TestLogActions::messageOpensItsFileInTheEditor()
{
    QFETCH(QString, editor);
    QFETCH(QString, message);
    QFETCH(QString, how);
    QFETCH(QString, opened);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    WindowFixture f;
    f.useStandInCompiler();
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString project = QDir::toNativeSeparators(tree.project(QStringLiteral("App")));
    tree.write(QStringLiteral("Shared/Common.bas"), {QStringLiteral("Attribute VB_Name = \"Common\"")});
    tree.write(QStringLiteral("App/画面/ﾒｲﾝ画面.frm"), {QStringLiteral("VERSION 5.00")});
    if (!editor.isEmpty())
        f.storeSetting(QStringLiteral("Editor"), editor);
    frmComp &w = f.load();
    LogView *log = logOf(w);
    const int header = log->append(headerRow(project));
    const int row = log->append(messageRow(project, 1, message));
    const int target = how == u"header" ? header : row;

    if (how == u"enter") {
        log->selectRow(target);
        log->setFocus();
        QTest::keyClick(log, Qt::Key_Return);
    } else {
        doubleClick(log->viewport(), cellCentre(log, target, 2));
    }

    if (opened.isEmpty()) {
        QVERIFY(f.dialogs.editors.isEmpty());
        QVERIFY(f.dialogs.messages.isEmpty());
        return;
    }
    QCOMPARE(f.dialogs.editors.size(), 1);
    const EditorCommand &command = f.dialogs.editors[0];
    const QString file = QDir::toNativeSeparators(tree.path(opened));
    QVERIFY2(samePath(command.file, file), qPrintable(command.file));
    QCOMPARE(command.program, program);
    QStringList expected = arguments;
    expected.replaceInStrings(QStringLiteral("%f"), file);
    QVERIFY2(sameArguments(command.arguments, expected), qPrintable(command.arguments.join(u'|')));
}

void TestLogActions::aRunsMessageOpensTheProjectsFile()
{
    WindowFixture f;
    f.useStandInCompiler();
    f.storeSetting(QStringLiteral("Editor"), QStringLiteral("vim +%l %f"));
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString app = tree.project(QStringLiteral("App"), ProjectTree::base(), {QStringLiteral("'fakevb: fail")});
    // The compiler names the form as the project does; the disk spells it otherwise.
    QFile::rename(tree.path(QStringLiteral("App/frmMain.frm")), tree.path(QStringLiteral("App/FRMMAIN.FRM")));
    frmComp &w = f.load();
    f.loadProjects({app});
    f.dialogs.answers = {mb::Ok, mb::Ok};
    w.CompileProjects(CompileMode::All);
    QVERIFY(f.waitForRun());

    const LogModel *model = w.logModel();
    int error = -1;
    for (int i = 0; i < model->count(); ++i) {
        if (model->rowAt(i).comment.startsWith(QStringLiteral("Compile error in File")))
            error = i;
    }
    QVERIFY(error > 0);
    doubleClick(w.logList()->viewport(), cellCentre(w.logList(), error, 2));

    QCOMPARE(f.dialogs.editors.size(), 1);
    QCOMPARE(f.dialogs.editors[0].program, QStringLiteral("vim"));
    const QStringList expected {"+12", QDir::toNativeSeparators(tree.path(QStringLiteral("App/FRMMAIN.FRM")))};
    QVERIFY2(sameArguments(f.dialogs.editors[0].arguments, expected),
             qPrintable(f.dialogs.editors[0].arguments.join(u'|')));
}

void TestLogActions::whatCannotOpenSaysSoInAHint_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("starts"); // whether the editor's start succeeds
    QTest::addColumn<QString>("hint"); // empty: none
    QTest::newRow("a file that is not on the disk") << "Compile error in File 'frmGone.frm', Line 1 : x" << true
                                                    << QStringLiteral("ファイルが見つかりません: frmGone.frm");
    QTest::newRow("an editor that does not start") << "Compile error in File 'frmMain.frm', Line 1 : x" << false
                                                   << QStringLiteral("エディタを起動できません: gedit");
    QTest::newRow("an editor that starts") << "Compile error in File 'frmMain.frm', Line 1 : x" << true << "";
    QTest::newRow("a message that names no file") << "Build of 'App.exe' failed." << true << "";
}

void TestLogActions::whatCannotOpenSaysSoInAHint()
{
    QFETCH(QString, message);
    QFETCH(bool, starts);
    QFETCH(QString, hint);
    WindowFixture f;
    f.useStandInCompiler();
    f.storeSetting(QStringLiteral("Editor"), QStringLiteral("gedit +%l %f"));
    ProjectTree tree(f.path(QStringLiteral("src")));
    const QString project = QDir::toNativeSeparators(tree.project(QStringLiteral("App")));
    frmComp &w = f.load();
    const int row = logOf(w)->append(messageRow(project, 1, message));
    f.dialogs.editorAnswers = {starts};

    doubleClick(w.logList()->viewport(), cellCentre(w.logList(), row, 2));

    QCOMPARE(w.lastHint(), hint);
    QVERIFY(f.dialogs.messages.isEmpty());
    // Still up once the button is released.
    if (!hint.isEmpty()) {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), hint);
    }
    QToolTip::hideText();
}

void TestLogActions::cutTextsShowTheirWholeTextAsTooltip_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("longPath");
    QTest::newRow("the log's header, a long path") << "log" << true;
    QTest::newRow("the log's header, a short path") << "log" << false;
    QTest::newRow("the project list's folder, a long path") << "projects" << true;
    QTest::newRow("the project list's folder, a short path") << "projects" << false;
}

void TestLogActions::cutTextsShowTheirWholeTextAsTooltip()
{
    QFETCH(QString, list);
    QFETCH(bool, longPath);
    WindowFixture f;
    f.useStandInCompiler();
    // A tree below a long folder: every path begins alike, only its end tells them apart.
    const QString deep = longPath ? QStringLiteral("sample-tree-of-a-big-company/department-of-sales/"
                                                   "customer-management/version-2024/")
                                  : QString();
    ProjectTree tree(f.path(QStringLiteral("s/") + deep));
    const QString app = QDir::toNativeSeparators(tree.project(QStringLiteral("App")));
    frmComp &w = f.load();
    w.resize(640, 480);
    w.LayoutWindow();

    QTreeView *view = nullptr;
    QModelIndex cell;
    QString whole;
    if (list == u"log") {
        view = w.logList();
        const int row = logOf(w)->append(headerRow(app));
        cell = view->model()->index(row, 0);
        whole = app;
    } else {
        f.loadProjects({app});
        w.menuItem_Click(MenuItem::ViewDetails);
        view = w.projectList()->detailsView();
        cell = view->model()->index(0, 2);
        whole = cell.data().toString();
        QVERIFY(whole.endsWith(QStringLiteral("App")));
    }
    if (!longPath)
        view->header()->resizeSection(cell.column(), view->fontMetrics().horizontalAdvance(whole) + 40);
    QCoreApplication::processEvents();
    // In the project list the delegate that marks running rows wraps it.
    auto *delegate = view->findChild<ElidingDelegate *>();
    QVERIFY(delegate != nullptr);

    const std::optional<QString> shown = tooltipAt(view, view->visualRect(cell).center());
    if (longPath) {
        QCOMPARE(shown, std::optional<QString>(whole));
    } else {
        QCOMPARE(shown, std::nullopt);
    }
}

QTEST_MAIN(TestLogActions)
#include "tst_logactions.moc"

// The project list as a developer works in it all day: the filter, the
// entry's own commands, remembered column widths, the compiler label and
// the file dialogs' filters.
#include "WindowCommands.h"

#include "app/QtDialogService.h"
#include "app/SortHeaderStyle.h"
#include "config/Config.h"
#include "list/ProjectFilterModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyleOptionHeader>
#include <QTreeView>

class TestProjectList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { g_testHandler = qInstallMessageHandler(dropPlatformNotices); }
    void filterShowsMatchingRowsAndCountsThem_data();
    void filterShowsMatchingRowsAndCountsThem();
    void keysShowAndHideTheFilter();
    void filterFollowsAPassThatMarksARow();
    void selectionCommandsTakeTheShownRowsOnly();
    void wholeListCommandsIgnoreTheFilter();
    void columnWidthsComeBackAfterARestart();
    void columnWidthsSettingReadsOnlyWidths_data();
    void columnWidthsSettingReadsOnlyWidths();
    void entryOpensInTheIde_data();
    void entryOpensInTheIde();
    void windowsCompilerOpensThroughWine();
    void contextMenuOpensTheFolder();
    void desktopThatStartsNothingIsNamed();
    void compilerLabelOpensTheChooser();
    void dialogsShowEachFilterOnce_data();
    void dialogsShowEachFilterOnce();
    void sortArrowLeavesTheCaptionAlone_data();
    void sortArrowLeavesTheCaptionAlone();

private:
    // Four projects, two under "Tools"; Alpha and Gamma without executables
    // (marked), Beta and Delta current. The list names them with native
    // separators, as a list written on Windows does.
    frmComp &loadFour(WindowFixture &f);
    static QStringList shownNames(const frmComp &w);
    static void typeFilter(frmComp &w, const QString &text, bool markedOnly);
};

frmComp &TestProjectList::loadFour(WindowFixture &f)
{
    f.useStandInCompiler();
    ProjectTree src(f.path(QStringLiteral("src")));
    ProjectTree tools(f.path(QStringLiteral("src/Tools")));
    QStringList projects;
    for (const QString &project : {src.project(QStringLiteral("Alpha")), src.project(QStringLiteral("Beta")),
                                   tools.project(QStringLiteral("Gamma")), tools.project(QStringLiteral("Delta"))})
        projects.append(QDir::toNativeSeparators(project));
    src.executable(QStringLiteral("Beta"), ProjectTree::base() + 3600);
    tools.executable(QStringLiteral("Delta"), ProjectTree::base() + 3600);
    frmComp &w = f.load();
    f.loadProjects(projects);
    w.menuItem_Click(MenuItem::ViewDetails);
    return w;
}

QStringList TestProjectList::shownNames(const frmComp &w)
{
    const ProjectFilterModel *filter = w.projectList()->filter();
    QStringList names;
    for (int row = 0; row < filter->rowCount(); ++row)
        names.append(w.projectModel()->entryAt(filter->entryRow(row)).text);
    return names;
}

void TestProjectList::typeFilter(frmComp &w, const QString &text, bool markedOnly)
{
    w.ShowFilter();
    QLineEdit *field = w.projectList()->filterField();
    field->clear();
    QTest::keyClicks(field, text);
    w.projectList()->markedOnlySwitch()->setChecked(markedOnly);
}

void TestProjectList::filterShowsMatchingRowsAndCountsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("markedOnly");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");

    QTest::newRow("name, other case") << "ALPHA" << false << QStringList {"Alpha.vbp"} << "1件のファイル（要 1件）";
    QTest::newRow("folder in the path, other case")
        << "tools" << false << QStringList {"Gamma.vbp", "Delta.vbp"} << "2件のファイル（要 1件）";
    QTest::newRow("extension matches all")
        << ".VBP" << false << QStringList {"Alpha.vbp", "Beta.vbp", "Gamma.vbp", "Delta.vbp"}
        << "4件のファイル（要 2件）";
    QTest::newRow("要のみ") << "" << true << QStringList {"Alpha.vbp", "Gamma.vbp"} << "2件のファイル（要 2件）";
    QTest::newRow("text and 要のみ") << "tools" << true << QStringList {"Gamma.vbp"} << "1件のファイル（要 1件）";
    QTest::newRow("nothing matches") << "Epsilon" << false << QStringList {} << "0件のファイル（要 0件）";
    QTest::newRow("blanks only") << "   " << false << QStringList {"Alpha.vbp", "Beta.vbp", "Gamma.vbp", "Delta.vbp"}
                                 << "4件のファイル";
}

void TestProjectList::filterShowsMatchingRowsAndCountsThem()
{
    QFETCH(QString, text);
    QFETCH(bool, markedOnly);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);

    WindowFixture f;
    frmComp &w = loadFour(f);
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(), QStringLiteral("4件のファイル"));
    typeFilter(w, text, markedOnly);
    QCOMPARE(shownNames(w), shown);
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(), count);
    // The list itself keeps every entry.
    QCOMPARE(w.projectModel()->count(), 4);
    // The views show what the filter lets through.
    QCOMPARE(w.projectList()->detailsView()->model()->rowCount(), int(shown.size()));
}

void TestProjectList::keysShowAndHideTheFilter()
{
    WindowFixture f;
    frmComp &w = loadFour(f);
    QVERIFY(makeActive(w));
    ProjectListView *list = w.projectList();
    QWidget *view = list->currentView();
    // Hidden, it takes no room: the view has the list's whole area.
    QVERIFY(!list->filterBar()->isVisibleTo(list));
    QCOMPARE(view->geometry(), list->rect());

    view->setFocus();
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(list->filterBar()->isVisibleTo(list));
    QVERIFY(list->filterField()->hasFocus());
    QVERIFY(view->geometry().top() >= list->filterBar()->geometry().bottom());
    QTest::keyClicks(list->filterField(), QStringLiteral("beta"));
    list->markedOnlySwitch()->setChecked(true);
    QCOMPARE(shownNames(w), QStringList {});

    // Esc clears both and hides the bar; it does not reach the window.
    QSignalSpy evaluation(&w, &frmComp::evaluationEnded);
    QTest::keyClick(list->filterField(), Qt::Key_Escape);
    QVERIFY(!list->filterBar()->isVisibleTo(list));
    QVERIFY(list->filterField()->text().isEmpty());
    QVERIFY(!list->markedOnlySwitch()->isChecked());
    QCOMPARE(shownNames(w).size(), 4);
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(), QStringLiteral("4件のファイル"));
    QCOMPARE(view->geometry(), list->rect());
    QVERIFY(list->currentView()->hasFocus());
    QCOMPARE(evaluation.count(), 0);
}

void TestProjectList::filterFollowsAPassThatMarksARow()
{
    WindowFixture f;
    frmComp &w = loadFour(f);
    typeFilter(w, QString(), true);
    QCOMPARE(shownNames(w), (QStringList {"Alpha.vbp", "Gamma.vbp"}));

    // Beta's form changes after its executable: the next pass marks it.
    ProjectTree::setTime(f.path(QStringLiteral("src/Beta/frmMain.frm")), ProjectTree::base() + 7200);
    w.RefreshAllProjects();
    QVERIFY(f.waitForPass());
    QCOMPARE(shownNames(w), (QStringList {"Alpha.vbp", "Beta.vbp", "Gamma.vbp"}));
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(), QStringLiteral("3件のファイル（要 3件）"));

    // Sorted while filtered, the rows keep following their entries.
    w.SortProjectsByColumn(1);
    QCOMPARE(shownNames(w), (QStringList {"Alpha.vbp", "Beta.vbp", "Gamma.vbp"}));
    w.SortProjectsByColumn(1);
    QCOMPARE(shownNames(w), (QStringList {"Gamma.vbp", "Beta.vbp", "Alpha.vbp"}));
}

void TestProjectList::selectionCommandsTakeTheShownRowsOnly()
{
    WindowFixture f;
    frmComp &w = loadFour(f);
    // Everything selected, then the filter narrows the rows.
    w.projectList()->currentView()->selectAll();
    QCOMPARE(w.projectList()->selectedRows().size(), 4);
    typeFilter(w, QStringLiteral("TOOLS"), false);
    QCOMPARE(w.projectList()->selectedRows(), (QList<int> {2, 3}));

    w.menuItem_Click(MenuItem::EditRemove);
    QCOMPARE(w.projectModel()->count(), 2);
    QCOMPARE(w.projectModel()->entryAt(0).text, QStringLiteral("Alpha.vbp"));
    QCOMPARE(w.projectModel()->entryAt(1).text, QStringLiteral("Beta.vbp"));
    QCOMPARE(shownNames(w), QStringList {});
    QCOMPARE(w.panel(QStringLiteral("Count"))->text(), QStringLiteral("0件のファイル（要 0件）"));
}

void TestProjectList::wholeListCommandsIgnoreTheFilter()
{
    WindowFixture f;
    frmComp &w = loadFour(f);
    typeFilter(w, QStringLiteral("alpha"), false);
    QCOMPARE(shownNames(w), QStringList {"Alpha.vbp"});
    const QString saved = f.path(QStringLiteral("lists/saved.bset"));
    f.dialogs.fileAnswers = {QDir::toNativeSeparators(saved)};
    w.menuItem_Click(MenuItem::FileSave);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = TextCodec::decode(file.readAll());
    for (const char *name : {"Alpha.vbp", "Beta.vbp", "Gamma.vbp", "Delta.vbp"})
        QVERIFY2(text.contains(QLatin1String(name)), name);
}

void TestProjectList::columnWidthsComeBackAfterARestart()
{
    WindowFixture f;
    frmComp &w = loadFour(f);
    QHeaderView *header = w.projectList()->detailsView()->header();
    QVERIFY(header->stretchLastSection());
    const QList<int> before = w.projectList()->columnWidths();
    header->resizeSection(0, before[0] + 70);
    header->resizeSection(2, before[2] / 2);
    const QList<int> set = w.projectList()->columnWidths();
    f.exitWindow();

    frmComp &again = f.load();
    const QList<int> after = again.projectList()->columnWidths();
    QCOMPARE(after.size(), set.size());
    // Kept in twips: a pixel may round either way.
    for (int column : {0, 1, 2, 3, 4})
        QVERIFY2(near(after[column], set[column]), qPrintable(QString::number(column)));
    QVERIFY(after[0] != before[0]);
}

void TestProjectList::columnWidthsSettingReadsOnlyWidths_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<double>>("widths");
    QTest::newRow("six widths") << "2800,600,3000,2000,1440,2000" << QList<double> {2800, 600, 3000, 2000, 1440, 2000};
    QTest::newRow("blanks around") << " 1500 , 600" << QList<double> {1500, 600};
    QTest::newRow("empty") << "" << QList<double> {};
    QTest::newRow("a word among them") << "2800,wide,3000" << QList<double> {};
    QTest::newRow("negative") << "2800,-5" << QList<double> {};
}

void TestProjectList::columnWidthsSettingReadsOnlyWidths()
{
    QFETCH(QString, stored);
    QFETCH(QList<double>, widths);
    QCOMPARE(columnWidthsOf(stored), widths);
}

void TestProjectList::entryOpensInTheIde_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("compiler");
    QTest::newRow("double-click") << "double-click" << true;
    QTest::newRow("Enter") << "Enter" << true;
    QTest::newRow("keypad Enter") << "keypad Enter" << true;
    QTest::newRow("context menu") << "menu" << true;
    QTest::newRow("no compiler") << "menu" << false;
}

void TestProjectList::entryOpensInTheIde()
{
    QFETCH(QString, how);
    QFETCH(bool, compiler);

    WindowFixture f;
    frmComp &w = loadFour(f);
    if (!compiler)
        w.setCompilerPath(f.path(QStringLiteral("program/VB6.EXE")));
    QVERIFY(makeActive(w));
    // Filtered, so that the row shown is not the entry's row.
    typeFilter(w, QStringLiteral("gamma"), false);
    QAbstractItemView *view = w.projectList()->currentView();
    const QPoint at = rowCentre(w, 2);
    if (how == u"double-click") {
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    } else if (how == u"Enter") {
        view->setFocus();
        view->setCurrentIndex(w.projectList()->viewIndex(2));
        QTest::keyClick(view, Qt::Key_Return);
    } else if (how == u"keypad Enter") {
        view->setFocus();
        view->setCurrentIndex(w.projectList()->viewIndex(2));
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    } else {
        w.projectList()->setSelected(2, true);
        whileMenuRuns([&] { QTest::mousePress(view->viewport(), Qt::RightButton, {}, at); },
                      QStringLiteral("VBで開く(&V)"));
    }
    const QString project = w.projectModel()->entryAt(2).projectFile();
    if (compiler) {
        QCOMPARE(f.dialogs.started.size(), 1);
        const CommandLine &started = f.dialogs.started.first();
        QCOMPARE(started.program, QStringLiteral(FAKEVB_PATH));
        QCOMPARE(started.arguments, QStringList {project});
        QVERIFY(f.dialogs.prompts().isEmpty());
    } else {
        QVERIFY(f.dialogs.started.isEmpty());
        QCOMPARE(f.dialogs.prompts().size(), 1);
        QVERIFY(f.dialogs.prompts().first().startsWith(pinned::kNoCompiler));
    }
}

void TestProjectList::windowsCompilerOpensThroughWine()
{
#ifdef Q_OS_WIN
    QSKIP("A Windows compiler runs as it is here.");
#else
    WindowFixture f;
    // A Windows compiler in a prefix Wine has not started yet: C: is its
    // drive_c and Z: the root, and a script stands in for Wine.
    ProjectTree wine(f.path(QStringLiteral("wine")));
    QByteArray image(0x80, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3c] = char(0x80);
    image += QByteArray("PE\0\0", 4) + QByteArray(64, '\0');
    const QString vb6 = wine.writeBytes(QStringLiteral("prefix/drive_c/VB98/VB6.EXE"), image);
    const QString wineProgram = wine.writeBytes(QStringLiteral("bin/wine"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(wineProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f.storeSetting(QStringLiteral("Wine"), wineProgram);
    frmComp &w = loadFour(f);
    w.setCompilerPath(vb6);
    w.OpenProjectInIde(0);
    QCOMPARE(f.dialogs.started.size(), 1);
    const CommandLine &started = f.dialogs.started.first();
    QCOMPARE(started.program, QFileInfo(wineProgram).absoluteFilePath());
    const QString project = QFileInfo(w.projectModel()->entryAt(0).projectFile()).absoluteFilePath();
    QCOMPARE(started.arguments,
             (QStringList {QStringLiteral("C:\\VB98\\VB6.EXE"),
                           QStringLiteral("Z:") + QString(project).replace(u'/', u'\\')}));
    QCOMPARE(started.environment.value(QStringLiteral("WINEPREFIX")), f.path(QStringLiteral("wine/prefix")));
#endif
}

void TestProjectList::contextMenuOpensTheFolder()
{
    WindowFixture f;
    frmComp &w = loadFour(f);
    QVERIFY(makeActive(w));
    w.projectList()->setSelected(3, true);
    QAbstractItemView *view = w.projectList()->currentView();
    whileMenuRuns([&] { QTest::mousePress(view->viewport(), Qt::RightButton, {}, rowCentre(w, 3)); },
                  QStringLiteral("フォルダを開く(&F)"));
    QCOMPARE(f.dialogs.openedFolders,
             QStringList {QDir::toNativeSeparators(f.path(QStringLiteral("src/Tools/Delta")))});
    QVERIFY(f.dialogs.started.isEmpty());
}

void TestProjectList::desktopThatStartsNothingIsNamed()
{
    WindowFixture f;
    frmComp &w = loadFour(f);
    f.dialogs.desktopStarts = false;
    w.OpenProjectInIde(1);
    w.OpenProjectFolder(1);
    QCOMPARE(f.dialogs.started.size(), 1);
    QCOMPARE(f.dialogs.openedFolders.size(), 1);
    QCOMPARE(
        f.dialogs.prompts(),
        (QStringList {QDir::toNativeSeparators(QStringLiteral(FAKEVB_PATH)) + QStringLiteral(" を起動できません。"),
                      QStringLiteral("フォルダ %1 を開けません。")
                          .arg(QDir::toNativeSeparators(f.path(QStringLiteral("src/Beta"))))}));
}

void TestProjectList::compilerLabelOpensTheChooser()
{
    WindowFixture f;
    f.useStandInCompiler();
    frmComp &w = f.load();
    w.menuItem_Click(MenuItem::FileCompilerPath);
    QCOMPARE(f.dialogs.fileDialogs.size(), 1);

    StatusPanel *label = nullptr;
    for (StatusPanel *panel : w.compilerStatusBar()->findChildren<StatusPanel *>()) {
        if (panel->text() == u"VBのパス")
            label = panel;
    }
    QVERIFY(label != nullptr);
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(f.dialogs.fileDialogs.size(), 2);
    const FileDialogState &byMenu = f.dialogs.fileDialogs[0].state;
    const FileDialogState &byLabel = f.dialogs.fileDialogs[1].state;
    QCOMPARE(byLabel.title, byMenu.title);
    QCOMPARE(byLabel.filter, byMenu.filter);
    QCOMPARE(byLabel.initialDir, byMenu.initialDir);
    // The path beside it is only shown.
    QTest::mouseClick(w.panel(QStringLiteral("VBPath")), Qt::LeftButton);
    QCOMPARE(f.dialogs.fileDialogs.size(), 2);
}

void TestProjectList::dialogsShowEachFilterOnce_data()
{
    QTest::addColumn<WindowDialog>("which");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("matched");
    QTest::addColumn<QStringList>("passedOver");

    QTest::newRow("add projects") << WindowDialog::AddProjects
                                  << QStringList {"VisualBasicﾌﾟﾛｼﾞｪｸﾄ(*.vbp)", "VisualBasicｸﾞﾙｰﾌﾟ(*.vbg)"}
                                  << QStringList {"Project1.vbp", "SETUP.VBP", "Tools.Vbp"}
                                  << QStringList {"Project1.vbw", "Group1.vbg", "readme.txt"};
    QTest::newRow("open list") << WindowDialog::OpenList
                               << QStringList {"コンパイルリスト(*.bset)", "VisualBasicｸﾞﾙｰﾌﾟ(*.vbg)"}
                               << QStringList {"nightly.bset", "NIGHTLY.BSET"} << QStringList {"nightly.bset.bak"};
    QTest::newRow("save list") << WindowDialog::SaveList << QStringList {"ｺﾝﾊﾟｲﾙﾘｽﾄ(*.bset)"}
                               << QStringList {"Release.BSet"} << QStringList {"release.txt"};
    QTest::newRow("compiler") << WindowDialog::Compiler << QStringList {"VisualBasic"}
                              << QStringList {"VB6.EXE", "vb5.exe", "Vb6.Exe"} << QStringList {"VB6.DLL", "vb10.exe"};
}

void TestProjectList::dialogsShowEachFilterOnce()
{
    QFETCH(WindowDialog, which);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, matched);
    QFETCH(QStringList, passedOver);

    FileDialogState state;
    prepareFileDialog(state, which, QDir::tempPath());
    const QString filter = QtDialogService::qtFilter(state.filter);
    const QStringList filters = filter.split(QStringLiteral(";;"));

    // What the dialog lists: each caption once, as the captions read.
    QFileDialog dialog;
    dialog.setOptions(QtDialogService::dialogOptions(FileDialogMode::Open) | QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(filter);
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types != nullptr);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i)
        shown.append(types->itemText(i));
    QStringList expected = captions;
#ifndef Q_OS_WIN
    expected.append(QStringLiteral("すべてのファイル"));
#endif
    QCOMPARE(shown, expected);

    // The first filter's patterns take names in any letter case, where the
    // file system tells the cases apart too.
    const QString &first = filters.first();
    const QString patterns = first.mid(first.lastIndexOf(u'(') + 1).chopped(1);
    const auto matches = [&](const QString &name) {
        for (const QString &pattern : patterns.split(u' ', Qt::SkipEmptyParts)) {
            QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
#ifdef Q_OS_WIN
            re.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
#endif
            if (re.match(name).hasMatch())
                return true;
        }
        return false;
    };
    for (const QString &name : matched)
        QVERIFY2(matches(name), qPrintable(name));
    for (const QString &name : passedOver)
        QVERIFY2(!matches(name), qPrintable(name));
}

void TestProjectList::sortArrowLeavesTheCaptionAlone_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("the mark's narrow column") << 40 << Qt::LeftToRight;
    QTest::newRow("a wide column") << 300 << Qt::LeftToRight;
    QTest::newRow("narrower than the arrow") << 12 << Qt::LeftToRight;
    QTest::newRow("right to left") << 120 << Qt::RightToLeft;
}

void TestProjectList::sortArrowLeavesTheCaptionAlone()
{
    QFETCH(int, width);
    QFETCH(Qt::LayoutDirection, direction);
    QStyleOptionHeader header;
    header.rect = QRect(50, 0, width, 22);
    header.state = QStyle::State_Horizontal;
    header.direction = direction;
    header.sortIndicator = QStyleOptionHeader::SortUp;
    const SortHeaderParts parts = sortHeaderParts(header, 4);
    QVERIFY(header.rect.contains(parts.arrow));
    QVERIFY(!parts.arrow.isEmpty());
    QVERIFY(!parts.label.intersects(parts.arrow));
    // The arrow stands at the section's far end, the caption before it.
    if (direction == Qt::LeftToRight)
        QVERIFY(parts.arrow.left() > parts.label.left());
    else
        QVERIFY(parts.arrow.right() < parts.label.right());
    if (width >= 40)
        QCOMPARE(parts.label.width() + parts.arrow.width() + 3 * 4, width);

    // An unsorted section keeps its whole width for the caption.
    header.sortIndicator = QStyleOptionHeader::None;
    QCOMPARE(sortHeaderParts(header, 4).label.width(), width - 8);

    // The list's own header draws through this layout.
    WindowFixture f;
    frmComp &w = f.load();
    QVERIFY(qobject_cast<SortHeaderStyle *>(w.projectList()->detailsView()->header()->style()) != nullptr);
}

QTEST_MAIN(TestProjectList)
#include "tst_projectlist.moc"

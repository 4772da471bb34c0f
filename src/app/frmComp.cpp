#include "app/frmComp.h"

#include "app/ClientArea.h"
#include "app/ClientLayout.h"
#include "app/FileChoices.h"
#include "app/Icons.h"
#include "app/ListPass.h"
#include "app/LogModel.h"
#include "app/LogView.h"
#include "app/MainMenus.h"
#include "app/MainToolbar.h"
#include "app/ProjectListView.h"
#include "app/SplitterLayout.h"
#include "app/StartupNotices.h"
#include "app/StatusBar.h"
#include "app/Twips.h"
#include "app/WindowSettings.h"
#include "compile/CompileLogWriter.h"
#include "compile/CompilerCheck.h"
#include "config/Config.h"
#include "list/ProjectListModel.h"
#include "project/BuildOptions.h"
#include "services/FileSystem.h"
#include "services/PathService.h"
#include "text/Messages.h"
#include "text/TextCodec.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMenuBar>
#include <QSessionManager>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <utility>

namespace vbfleet {

frmComp::frmComp(AppContext context, QWidget *parent)
    : QMainWindow(parent)
    , m_ctx(std::move(context))
{
    setObjectName(QStringLiteral("frmComp"));
    setWindowTitle(m_ctx.title);
    setWindowIcon(icons::window());
    createControls();
    resize(m_layout->windowSize(m_clbComp->toolBar()->sizeHint().width(), menuBar()->sizeHint().height()));
}

frmComp::~frmComp()
{
    if (m_session) {
        // The compilers in hand are ended with the run; nothing of it may
        // reach a window that is going away.
        m_session->disconnect(this);
        delete m_session;
        QApplication::restoreOverrideCursor();
    }
}

void frmComp::createControls()
{
    m_client = new ClientArea(this, [this] {
        m_layout->dockBars();
        LayoutWindow();
    });
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);
    m_clbComp = new MainToolbar(m_client);
    connect(m_clbComp, &MainToolbar::buttonClicked, this, &frmComp::tlbComp_ButtonClick);
    connect(m_clbComp, &MainToolbar::buttonDropDown, this, &frmComp::tlbComp_ButtonDropDown);
    m_stbVB = StatusBar::createCompilerBar(m_client);
    m_stbComp = StatusBar::createMainBar(m_client);
    m_layout = std::make_unique<ClientLayout>(m_client, m_clbComp, m_stbVB, m_stbComp);
    createLists();
    createMenus();
    createPass();
}

void frmComp::createLists()
{
    // Keys added to a new list name files from the folder the program started in.
    m_document = new ListDocument(QDir::toNativeSeparators(QDir::currentPath()), this);
    m_projects = &m_document->model();
    m_projects->setDecorationProvider([](EntryIcon icon) -> QVariant { return icons::entry(icon); });
    m_lsvProject = new ProjectListView(m_projects, m_client);
    connect(m_lsvProject, &ProjectListView::rightButtonPressed, this, &frmComp::onProjectRightButton);
    connect(m_lsvProject, &ProjectListView::mouseReleased, this, [this] { UpdateCommandState(); });
    connect(m_lsvProject, &ProjectListView::headerClicked, this, &frmComp::SortProjectsByColumn);
    connect(m_lsvProject, &ProjectListView::filesDropped, this, &frmComp::AddDroppedProjects);
    connect(m_lsvProject, &ProjectListView::entryActivated, this, &frmComp::OpenProjectInIde);
    connect(m_lsvProject, &ProjectListView::filterChanged, this, &frmComp::UpdateCommandState);

    m_picVS = SplitterLayout::createBar(m_client);

    m_lsvlog = new LogView(m_client);
    m_log = m_lsvlog->logModel();
    connect(m_lsvlog, &LogView::rightButtonPressed, this, &frmComp::onLogRightButton);
    connect(m_lsvlog, &LogView::rowOpened, this, &frmComp::OpenLogRow);
}

void frmComp::createMenus()
{
    m_menus = new MainMenus(this);
    connect(m_menus, &MainMenus::preparing, this, [this](MenuGroup group) {
        switch (group) {
        case MenuGroup::File:
            return PrepareFileMenu();
        case MenuGroup::Edit:
            return PrepareEditMenu();
        case MenuGroup::Compile:
            return PrepareCompileMenu();
        case MenuGroup::View:
            return PrepareViewMenu();
        case MenuGroup::Help:
        case MenuGroup::Popup:
            break;
        }
    });
    connect(m_menus, &MainMenus::jobsChosen, this, &frmComp::setJobs);
    connect(m_menus, &MainMenus::triggered, this, &frmComp::menuItem_Click);
    m_clbComp->showShortcutTips(*m_menus);
    // The filter has no menu item: its key alone, wherever the keyboard is in the window.
    auto *filterKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    filterKey->setObjectName(QStringLiteral("keyFilter"));
    connect(filterKey, &QShortcut::activated, this, &frmComp::ShowFilter);
    makeCompilerLabelClickable();
}

StatusPanel *frmComp::panel(const QString &key) const
{
    return (key == u"VBPath" ? m_stbVB : m_stbComp)->panel(key);
}

QTreeView *frmComp::logList() const
{
    return m_lsvlog;
}

QMenu *frmComp::menu(const QString &name) const
{
    return findChild<QMenu *>(name);
}

// ---------------------------------------------------------------- load

void frmComp::Form_Load()
{
    m_settings = std::make_unique<WindowSettings>(m_ctx.settingsFile, m_ctx.exeName);

    const QString cwd = QDir::toNativeSeparators(QDir::currentPath());
    const Config config = m_settings->read(cwd);
    const Result codePage = configureCodePage(config);
    // A logout or shutdown asks about a modified list like the close box.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &frmComp::commitSessionData, Qt::UniqueConnection);

    if (!config.geometry.isEmpty())
        restoreGeometry(config.geometry);
    else
        centreOnScreen(this);
    // The client area gets its size from the window's layout; it is needed now.
    layout()->activate();
    m_layout->dockBars();

    setViewMode(ViewMode(config.view));
    if (!config.columnWidths.isEmpty()) {
        QList<int> widths;
        for (double width : config.columnWidths)
            widths.append(px(width));
        m_lsvProject->setColumnWidths(widths);
    }

    m_clbComp->setVisible(config.toolBar);
    m_stbComp->setVisible(config.statusBar);
    const QString candidate = config.compiler;
    m_prjPath = config.projectFolder;
    m_listPath = config.listFolder;
    setJobs(config.jobs);
    m_compileSettings.timeoutSeconds = config.compileTimeout;
    m_compileSettings.wineProgram = config.wine;
    m_checkReferences = config.checkReferences;
    m_buildOptions = BuildOptions {splitDefines(config.defines), config.outDir};
    m_editor = config.editor;
    menuItem(MenuItem::ViewCheckReferences)->setChecked(m_checkReferences);

    m_menus->attachRecentFiles(m_settings->recentFiles());

    m_splitter = m_layout->createSplitter(m_picVS, m_lsvProject, m_lsvlog, config.vpos);

    m_pnlCount = m_stbComp->panel(QStringLiteral("Count"));
    m_pnlInfo = m_stbComp->panel(QStringLiteral("Info"));
    m_stbComp->showDocument(m_document);

    show();
    LayoutWindow();
    repaintNow();

    m_runLog = RunLog();

    if (!codePage)
        message(codePage.message(), mb::Exclamation);

    // A Windows compiler counts only where it can be started: through Wine elsewhere.
    const Result usable = checkCompiler(candidate, m_compileSettings.wineProgram);
    if (!usable) {
        message(noCompilerText(usable), mb::Exclamation);
        ChooseCompilerPath(m_ctx.findInstalledCompiler ? m_ctx.findInstalledCompiler() : QString());
    } else {
        setCompilerPath(candidate);
    }

    const CompileLogWriter log = compileLog(m_ctx.programFolder, m_ctx.logFallbackFolder);
    m_compileSettings.logFile = log.path();
    // Before the load: its pass gives the panel back once it ends.
    if (const QString notices = startupInfoText(m_ctx.startupNotice, log); !notices.isEmpty())
        m_pnlInfo->setText(notices);

    if (!m_ctx.commandLine.isEmpty())
        LoadCompileList(m_ctx.commandLine);

    UpdateCommandState();
    m_lsvlog->append(LogRow {});
}

void frmComp::setJobs(int jobs)
{
    m_jobs = jobs;
    m_menus->setJobs(jobs);
}

void frmComp::ChooseCompilerPath(const QString &proposed)
{
    const QString folder = proposed.isEmpty() ? compilerDialogFolder(compilerPath()) : PathService::folderOf(proposed);
    if (runFileDialog(WindowDialog::Compiler, folder, proposed))
        setCompilerPath(m_dlgComp.fileName);
    UpdateCommandState();
}

void frmComp::ChooseBuildOptions()
{
    if (m_session) {
        // The run has its options; changing them now would make its log lie.
        showHint(tr("コンパイル中はコンパイルオプションを変更できません"));
        return;
    }
    BuildOptionsState shown {m_buildOptions.definesArgument(), m_buildOptions.outDir};
    BuildOptions chosen;
    for (;;) {
        if (!m_ctx.dialogs->buildOptionsDialog(this, shown))
            return;
        QString folder = shown.outDir.trimmed();
        // The window makes project folders current: a relative folder would
        // mean another one at each run.
        if (!folder.isEmpty())
            folder = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
        chosen = BuildOptions {splitDefines(shown.defines), folder};
        const Result checked = checkBuildOptions(chosen);
        if (checked)
            break;
        message(checked.message(), mb::Exclamation);
    }
    const bool otherFolder = chosen.outDir != m_buildOptions.outDir;
    m_buildOptions = chosen;
    // The executables are looked for in the other folder now.
    if (otherFolder && m_projects->count() > 0)
        RefreshAllProjects();
}

// ---------------------------------------------------------------- closing

WindowClosing::Run frmComp::runPhase() const
{
    if (!m_session)
        return WindowClosing::Run::None;
    if (compiling())
        return WindowClosing::Run::Compiling;
    if (m_session->isStopping() && !m_session->run().projectsInHand().isEmpty())
        return WindowClosing::Run::Stopping;
    return WindowClosing::Run::WindingDown;
}

void frmComp::Exit()
{
    WindowClosing::Step step = m_closing.exitRequested(runPhase());
    if (step == WindowClosing::Step::AskStop || step == WindowClosing::Step::OfferEndNow)
        step = m_closing.exitStopAnswered(
            step, [this](const QString &prompt, int flags) { return message(prompt, flags); },
            [this] { return runPhase(); });
    if (step == WindowClosing::Step::AskSave)
        finishExit();
    else
        // The run comes back to the exit once it has wound down.
        carryOutStop(step);
}

void frmComp::finishExit()
{
    switch (m_closing.saveAnswered(QuerySaveCompileList())) {
    case WindowClosing::Step::Close:
        close();
        break;
    case WindowClosing::Step::RefreshMarks:
        RefreshAllProjects();
        break;
    default:
        break;
    }
}

void frmComp::closeAfterRun()
{
    if (m_closing.runEnded() == WindowClosing::Step::Close) {
        close();
        return;
    }
    finishExit();
    if (m_closing.state() != WindowClosing::State::ProgramExit) {
        // The user kept the window after all.
        UpdateCommandState();
        LayoutWindow();
    }
}

void frmComp::QuitNow()
{
    const WindowClosing::Step step = m_closing.quitRequested(runPhase());
    // A question on screen cannot be answered by whoever asked us to end.
    if (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
    if (step == WindowClosing::Step::StopNow) {
        // The run closes the window once its compilers have gone.
        m_session->stopNow();
        return;
    }
    close();
}

bool frmComp::sessionMayEnd(bool mayAsk)
{
    switch (WindowClosing::sessionEnding(listModified(), mayAsk)) {
    case WindowClosing::SessionStep::End:
        return true;
    case WindowClosing::SessionStep::AskSave:
        return QuerySaveCompileList();
    case WindowClosing::SessionStep::Refuse:
        break;
    }
    return false;
}

void frmComp::commitSessionData(QSessionManager &manager)
{
    // Asking for leave to interact may wait for the session manager; only
    // then may a dialog be shown.
    const bool mayAsk = listModified() && (manager.allowsInteraction() || manager.allowsErrorInteraction());
    if (!sessionMayEnd(mayAsk))
        manager.cancel();
    manager.release();
}

void frmComp::closeEvent(QCloseEvent *event)
{
    WindowClosing::Step step = m_closing.closeRequested(runPhase());
    if (step == WindowClosing::Step::AskStop || step == WindowClosing::Step::OfferEndNow)
        step = WindowClosing::stopAnswered(
            step, [this](const QString &prompt, int flags) { return message(prompt, flags); },
            [this] { return runPhase(); });
    else if (step == WindowClosing::Step::AskSave)
        step = QuerySaveCompileList() ? WindowClosing::Step::Close : WindowClosing::Step::Stay;
    switch (step) {
    case WindowClosing::Step::Close:
        // A pass is given up without a question; its workers are not waited for.
        m_pass->drop();
        Form_Unload();
        event->accept();
        return;
    case WindowClosing::Step::StopAfterCurrent:
        stopRunAfterCurrent();
        updateStopCommands();
        break;
    case WindowClosing::Step::StopNow:
        m_session->stopNow();
        break;
    case WindowClosing::Step::Stay:
        break;
    default:
        showHint(tr("コンパイルの終了を待っています"));
        break;
    }
    event->ignore();
}

void frmComp::Form_Unload()
{
    if (!m_settings)
        return;
    Config config;
    config.view = int(viewMode());
    config.columnWidths.clear();
    for (int width : m_lsvProject->columnWidths())
        config.columnWidths.append(std::round(twips(width)));
    config.vpos = m_splitter->barTop();
    config.toolBar = !m_clbComp->isHidden();
    config.statusBar = !m_stbComp->isHidden();
    config.compiler = compilerPath();
    config.projectFolder = m_prjPath;
    config.listFolder = m_listPath;
    config.geometry = saveGeometry();
    config.jobs = m_jobs;
    config.checkReferences = m_checkReferences;
    config.defines = m_buildOptions.definesArgument();
    config.outDir = m_buildOptions.outDir;
    m_settings->write(config);
}

void frmComp::activateFromAnotherInstance()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void frmComp::openListFromAnotherInstance(const QString &path)
{
    activateFromAnotherInstance();
    // A question already up is the user's: a list behind it would change
    // what they are answering about.
    if (path.isEmpty() || m_handingOver || QApplication::activeModalWidget())
        return;
    m_handingOver = true;
    if (!heldBackByRun() && QuerySaveCompileList())
        LoadCompileList(path);
    m_handingOver = false;
    UpdateCommandState();
}

// ---------------------------------------------------------------- helpers

int frmComp::message(const QString &prompt, int flags)
{
    return m_ctx.dialogs->messageBox(this, prompt, flags, m_ctx.exeName);
}

bool frmComp::runFileDialog(WindowDialog which, const QString &initialDir, const QString &fileName, FileDialogMode mode)
{
    prepareFileDialog(m_dlgComp, which, initialDir, fileName);
    if (!m_ctx.dialogs->runFileDialog(this, m_dlgComp, mode))
        return false;
    repaintNow();
    return true;
}

void frmComp::repaintNow()
{
    if (isVisible())
        repaint();
}

void frmComp::setCompilerPath(const QString &path)
{
    m_compileSettings.compilerPath = path;
    m_stbVB->panel(QStringLiteral("VBPath"))->setText(path);
}

bool frmComp::compilerUsable() const
{
    const QString path = compilerPath();
    return !path.isEmpty() && fs::isFile(path);
}

} // namespace vbfleet

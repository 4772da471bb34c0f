#pragma once

#include "app/AppContext.h"
#include "app/CommandState.h"
#include "app/DialogService.h"
#include "app/FileChoices.h"
#include "app/MainMenus.h"
#include "app/MainToolbar.h"
#include "app/RunLog.h"
#include "app/Twips.h"
#include "app/WindowClosing.h"
#include "compile/CompileSelection.h"
#include "compile/CompileSession.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ListDocument.h"
#include "list/ProjectEntry.h"
#include "text/TextCodec.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QMimeData>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMimeData;
class QSessionManager;
class QToolButton;
class QTreeView;

namespace vbfleet {

class ClientLayout;
class LogModel;
class ListPass;
class LogView;
class RunningRows;
class ProjectListModel;
class ProjectListView;
class SplitterLayout;
class StatusBar;
class StatusPanel;
class WindowSettings;
struct ListPassEnd;
struct LogRow;

// The main window: glue between its controls, the list document and the
// compile session. The "VBPath", "FileName" and "Save" panels show the
// compiler path, the document's file and its unsaved-changes flag.
class frmComp : public QMainWindow {
    Q_OBJECT

public:
    explicit frmComp(AppContext context, QWidget *parent = nullptr);
    ~frmComp() override;

    // Restores the settings, shows the window, checks the compiler path and
    // loads the list named on the command line.
    void Form_Load();

    // --- start-up and closing
    // proposed: a compiler found where its setup put it, which the chooser
    // opens on, so that one click takes it.
    void ChooseCompilerPath(const QString &proposed = QString());
    // The Compile menu's "コンパイルオプション": OK takes the values only
    // when the compiler can take them, else says what is wrong and shows
    // them again; a changed output folder changes the marks.
    void ChooseBuildOptions();
    // The Help menu's "Language / 言語": the choice is kept in the setting
    // "Language" and applies at the next start.
    void ChooseLanguage();
    // The File menu's exit: a modified list is offered for saving first, and
    // Cancel keeps the program running. During a run it asks the stop
    // question; after Yes the projects in hand are finished first and the
    // program ends once the run has.
    void Exit();
    // The system asks the program to end (a signal, a closing console): the
    // running compilers are ended at once, their files removed, and the
    // window closes without a question, since nobody may be there to answer.
    void QuitNow();
    // The desktop session is ending: a modified list is offered for saving
    // when the user may be asked. False when the session must not end now,
    // because the user cancelled or could not be asked.
    bool sessionMayEnd(bool mayAsk);
    // Brings the window to the front for a later start of the program.
    void activateFromAnotherInstance();
    // A later start named this list: it is opened as the File menu opens one,
    // after the save question. During a run, or over a question that is up,
    // it is not opened; a run shows the list commands' hint.
    void openListFromAnotherInstance(const QString &path);

    // --- commands and their state
    void UpdateCommandState();
    void PrepareFileMenu();
    void PrepareEditMenu();
    void PrepareCompileMenu();
    void PrepareViewMenu();
    // A menu item's command, then what its menu runs after each of its items.
    void menuItem_Click(MenuItem item);
    void tlbComp_ButtonClick(ToolbarButton button);
    void tlbComp_ButtonDropDown(ToolbarButton button);
    void ClearLog();
    // The log's rows: the selected ones onto the clipboard, all of them into
    // a UTF-8 text file that the user names.
    void CopyLog();
    void SaveLog();
    // Double-click or Enter on a log row: a compiler message that names a
    // file opens it at its line, in the "Editor" setting's program.
    void OpenLogRow(int row);

    // --- layout and view
    void LayoutWindow();
    ViewMode viewMode() const;
    void setViewMode(ViewMode mode);

    // --- the compile list
    void LoadCompileList(const QString &path);
    void OpenCompileListDialog();
    void SaveCompileList();
    bool QuerySaveCompileList();
    void NewCompileList();
    void AddProjectsDialog();
    void AddDroppedProjects(const QMimeData *data);
    // The window came to the front: an unmodified list whose file someone
    // changed is offered for reading again.
    void offerToReadListAgain();
    void RemoveSelectedProjects();
    void SortProjectsByColumn(int column);
    // Double-click, Enter or "VBで開く": the IDE over the entry's project,
    // through Wine where the compiler is a Windows program elsewhere.
    void OpenProjectInIde(int row);
    // "フォルダを開く": the project's folder in the file manager.
    void OpenProjectFolder(int row);
    // Ctrl+F: the filter above the list, its field taking the keyboard.
    void ShowFilter();
    // The entry the context menu was opened over, else the current one.
    int popupRow() const;

    // --- the build
    // Evaluation goes on in the background: each row shows its result as
    // soon as it is known, and compile commands wait until the pass ends.
    void EvaluateProject(int row);
    void RefreshAllProjects();
    // Esc: the rows not reached are left without a mark; F5 evaluates them.
    void StopEvaluation();
    bool evaluating() const;
    // Starts a run after the confirmation and returns at once; the run goes
    // on from the event loop and compileRunFinished() tells its end.
    void CompileProjects(CompileMode mode);

    // --- stopping a run, and what shows its progress
    // The Compile menu's "コンパイル中止(&S)", and Esc during a run when no
    // pass goes on: the close box's stop question, and its second question
    // while a stopped run still waits for a compiler; the window stays.
    void StopCompile();
    // The rows of the projects whose compiler runs, marked in the list.
    QList<int> runningRows() const;

    // --- state, for the other rooms and for tests
    bool listModified() const { return m_document->isModified(); }
    void setListModified(bool modified) { m_document->setModified(modified); }
    // A run goes on and no stop has been asked for.
    bool compiling() const;
    // The run in progress, or nullptr; still set while it winds down after
    // a stop and while its final message is up.
    CompileSession *compileSession() const { return m_session; }
    int jobs() const { return m_jobs; }
    int runNumber() const { return m_runLog.runNumber(); }
    QString compilerPath() const { return m_compileSettings.compilerPath; }
    // The "VBPath" panel shows it; it is tested on the disk each time it counts.
    void setCompilerPath(const QString &path);
    bool compilerUsable() const;
    QString fileName() const { return m_document->fileName(); }
    QString prjPath() const { return m_prjPath; }
    QString listPath() const { return m_listPath; }
    QString logPath() const { return m_compileSettings.logFile; }
    // The constants and output folder that the next run passes to the compiler.
    const BuildOptions &buildOptions() const { return m_buildOptions; }
    CommandInputs commandInputs() const;

    ProjectListModel *projectModel() const { return m_projects; }
    ListDocument *document() const { return m_document; }
    ListPass *evaluationPass() const { return m_pass; }
    LogModel *logModel() const { return m_log; }
    ProjectListView *projectList() const { return m_lsvProject; }
    QTreeView *logList() const;
    StatusPanel *panel(const QString &key) const;
    QToolButton *toolButton(ToolbarButton button) const { return m_clbComp->button(button); }
    QToolButton *toolButton(const QString &key) const { return m_clbComp->button(key); }
    QAction *menuItem(MenuItem item) const { return m_menus->item(item); }
    QMenu *menu(const QString &name) const;
    const WindowClosing &closing() const { return m_closing; }
    SplitterLayout *splitter() const { return m_splitter.get(); }
    QWidget *bandContainer() const { return m_clbComp; }
    StatusBar *bottomStatusBar() const { return m_stbComp; }
    StatusBar *compilerStatusBar() const { return m_stbVB; }
    QWidget *splitterBar() const { return m_picVS; }
    QString lastHint() const { return m_lastHint; }

    int px(double twips) const { return twipsToPx(twips, this); }
    double twips(int px) const { return pxToTwips(px, this); }

signals:
    void compileRunFinished();
    // A pass over the entries has ended, done or stopped.
    void evaluationEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // construction, one piece of the window each
    void createControls();
    void createLists();
    void createMenus();

    void Form_Unload();
    void commitSessionData(QSessionManager &manager);
    void onProjectRightButton(const QPoint &pos);
    // The count panel's text: the whole list's, or while the filter leaves
    // entries out, the rows shown and the marked among them.
    QString countText(const QString &wholeList) const;
    // The "VBのパス" label opens the compiler chooser, as the File menu does.
    void makeCompilerLabelClickable();
    void onLogRightButton(const QPoint &pos);
    void runCommand(MenuItem item);
    void runViewCommand(MenuItem item);
    void setJobs(int jobs);

    // closing
    WindowClosing::Run runPhase() const;
    // The save question of an exit, and the close when it lets the window go.
    void finishExit();
    // The run has wound down for an exit or a quit: the window goes, or
    // stays when the save question keeps it.
    void closeAfterRun();

    // The window's side of a run: each project's rows in the log.
    CompileSettings compileSettings() const;
    QStringList projectsToRun(CompileMode mode) const;
    void onTurnSkipped(int index, int because);
    void onTurnStarted(int index);
    void onMessageAdded(int index, const QString &line);
    void onTurnFinished(int index);
    void onRunFinished(bool stopped);
    void showRunProgress();

    // Stopping a run, and its progress in the status bar and the list.
    void carryOutStop(WindowClosing::Step step);
    void stopRunAfterCurrent();
    // Esc: stops the pass when one goes on, else asks to stop the run.
    void onEscape();
    void updateStopCommands();
    // Marks the rows in hand; started, when not -1, is scrolled into view.
    void showRunningRows(int started);
    void showPassProgress();

    // The window's side of an evaluation pass.
    void createPass();
    void evaluateInBackground(const QList<int> &rows);
    // Gives up the pass for a list that goes away, without a word.
    void dropPass();
    void onPassProgress(qsizetype done, qsizetype total);
    void onPassEnded(const ListPassEnd &end);

    // Changing the list while a run walks it would make the run compile
    // other projects than it shows; such commands wait, with a hint.
    bool heldBackByRun();
    void showHint(const QString &text);
    // Adds a project, or the projects of a group file, and appends the rows
    // to evaluate to rows; true when an entry was added or found.
    bool addProjectOrGroup(const QString &path, const QString &text, bool &full, QList<int> &rows);
    using SaveOutcome = ListDocument::SaveOutcome;
    SaveOutcome saveCompileListAs();
    void warnListFull();
    int message(const QString &prompt, int flags);
    // Runs one of the window's file dialogs over m_dlgComp; true when a file
    // was chosen.
    bool runFileDialog(WindowDialog which, const QString &initialDir, const QString &fileName = QString(),
                       FileDialogMode mode = FileDialogMode::Open);
    void repaintNow();

    AppContext m_ctx;

    // window-owned support objects, created by the load
    std::unique_ptr<WindowSettings> m_settings;
    std::unique_ptr<SplitterLayout> m_splitter;
    std::unique_ptr<ClientLayout> m_layout;

    // controls
    QWidget *m_client = nullptr;
    MainToolbar *m_clbComp = nullptr;
    StatusBar *m_stbVB = nullptr;
    ListDocument *m_document = nullptr;
    ProjectListModel *m_projects = nullptr; // the document's
    ProjectListView *m_lsvProject = nullptr;
    QWidget *m_picVS = nullptr;
    LogModel *m_log = nullptr;
    LogView *m_lsvlog = nullptr;
    StatusBar *m_stbComp = nullptr;
    FileDialogState m_dlgComp;

    MainMenus *m_menus = nullptr;

    // references kept from load on
    StatusPanel *m_pnlCount = nullptr;
    StatusPanel *m_pnlInfo = nullptr;

    QString m_prjPath;
    QString m_listPath;
    // The compiler path, the time limit, Wine and compile.log, read by the
    // load; the jobs are added when a run starts.
    CompileSettings m_compileSettings;
    RunLog m_runLog; // its number keys the log's rows, run after run
    CompileSession *m_session = nullptr;
    QElapsedTimer m_sinceSelect; // since the log last scrolled to a message
    int m_jobs = 1;
    WindowClosing m_closing;
    // View menu "参照も確認する": references count as the projects' files.
    bool m_checkReferences = false;
    // "コンパイルオプション", kept as "Defines" and "OutDir".
    BuildOptions m_buildOptions;
    EvaluationOptions m_evaluationOptions;
    const EvaluationOptions &evaluationOptions();
    ListPass *m_pass = nullptr;
    QAction *m_stopPass = nullptr; // Esc while a pass or a run can be stopped
    RunningRows *m_runningRows = nullptr;
    QHash<QString, QList<int>> m_rowsOfProject; // the run's project files and their rows
    QString m_infoBeforePass; // the "Info" text that the pass's progress covers
    QString m_passEndText; // what the last pass said when it ended, if anything
    // A load whose report of undecodable files waits for its pass.
    std::optional<ListDocument::LoadResult> m_loadToReport;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    QString m_lastHint;
    bool m_offeringReadAgain = false;
    bool m_handingOver = false; // a later start's list is being opened
    int m_popupRow = -1; // the entry under the context menu while it is up
    QWidget *m_compilerLabel = nullptr;
    QString m_editor; // "Editor": the command that opens a file at a line
};

} // namespace vbfleet

// Evaluation of the entries, the compile run and the compiler's log.
#include "app/frmComp.h"

#include "app/ClientLayout.h"
#include "app/ListPass.h"
#include "app/LogModel.h"
#include "app/LogView.h"
#include "app/ProjectListView.h"
#include "app/RunLog.h"
#include "app/RunningRows.h"
#include "app/SplitterLayout.h"
#include "app/StatusBar.h"
#include "compile/CompileSelection.h"
#include "compile/CompileSession.h"
#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"
#include "text/Messages.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QSet>
#include <QToolButton>
#include <QTreeView>

#include <numeric>

namespace vbfleet {

const EvaluationOptions &frmComp::evaluationOptions()
{
    m_evaluationOptions.checkReferences = m_checkReferences;
    m_evaluationOptions.outDir = m_buildOptions.outDir;
    return m_evaluationOptions;
}

void frmComp::createPass()
{
    m_pass = new ListPass(*m_document, this);
    connect(m_pass, &ListPass::progressed, this, &frmComp::onPassProgress);
    connect(m_pass, &ListPass::ended, this, &frmComp::onPassEnded);
    m_stopPass = new QAction(this);
    m_stopPass->setShortcut(QKeySequence(Qt::Key_Escape));
    m_stopPass->setShortcutContext(Qt::WindowShortcut);
    // Only while a pass or a run can be stopped, so that Esc keeps its
    // meaning elsewhere.
    m_stopPass->setEnabled(false);
    connect(m_stopPass, &QAction::triggered, this, &frmComp::onEscape);
    addAction(m_stopPass);

    m_runningRows = new RunningRows(this);
    m_runningRows->attach(m_lsvProject->iconView());
    m_runningRows->attach(m_lsvProject->detailsView());
}

void frmComp::evaluateInBackground(const QList<int> &rows)
{
    // A stopped pass's text is no longer true once the next pass ends: what
    // was there before it comes back then.
    if (!m_pass->isRunning() && m_pnlInfo && m_pnlInfo->text() != m_passEndText)
        m_infoBeforePass = m_pnlInfo->text();
    m_pass->evaluate(rows, evaluationOptions());
    updateStopCommands();
    showPassProgress();
    m_clbComp->holdCompileButtons();
}

void frmComp::dropPass()
{
    if (!m_pass->isRunning())
        return;
    m_pass->drop();
    m_loadToReport.reset();
    m_pnlInfo->setText(m_infoBeforePass);
    updateStopCommands();
    showPassProgress();
    if (m_clbComp->releaseCompileButtons())
        UpdateCommandState();
}

void frmComp::EvaluateProject(int row)
{
    evaluateInBackground({row});
}

void frmComp::RefreshAllProjects()
{
    QList<int> rows(m_projects->count());
    std::iota(rows.begin(), rows.end(), 0);
    evaluateInBackground(rows);
    m_splitter->setBarTop(m_layout->middleBarTop(m_lsvProject));
}

void frmComp::StopEvaluation()
{
    m_pass->stop();
}

bool frmComp::evaluating() const
{
    return m_pass->isRunning();
}

void frmComp::onPassProgress(qsizetype done, qsizetype total)
{
    if (m_pnlInfo)
        m_pnlInfo->setText(m_loadToReport ? msg::loadProgress(done, total) : msg::passProgress(done, total));
    showPassProgress();
}

void frmComp::onPassEnded(const ListPassEnd &end)
{
    updateStopCommands();
    showPassProgress();
    if (m_pnlInfo) {
        if (end.stopped)
            m_passEndText = msg::passStopped(end.notReached);
        else if (!end.unreadableFolders.isEmpty())
            m_passEndText = msg::folderUnreadable(end.unreadableFolders.first(), end.unreadableFolders.size() - 1);
        else
            m_passEndText.clear();
        m_pnlInfo->setText(m_passEndText.isEmpty() ? m_infoBeforePass : m_passEndText);
    }
    // A recomputation during the pass (the one after a load or a run, a
    // click) went by marks that were not known yet; it is made again.
    if (m_clbComp->releaseCompileButtons())
        UpdateCommandState();
    emit evaluationEnded();
    // Said once the projects the load brought in are known.
    if (const std::optional<ListDocument::LoadResult> loaded = std::exchange(m_loadToReport, std::nullopt)) {
        if (const QString report = ListDocument::undecodedReport(*loaded, end.undecoded); !report.isEmpty())
            message(report, mb::Exclamation);
    }
}

bool frmComp::compiling() const
{
    return m_session && m_session->state() == CompileSession::State::Running;
}

CompileSettings frmComp::compileSettings() const
{
    CompileSettings settings = m_compileSettings;
    settings.jobs = m_jobs;
    settings.build = m_buildOptions;
    settings.dependentsAfter = m_checkReferences;
    return settings;
}

QStringList frmComp::projectsToRun(CompileMode mode) const
{
    const QList<int> selected = m_lsvProject->selectedRows();
    if (!m_checkReferences)
        return projectsToCompile(*m_projects, mode, selected);
    // What a marked project's executable is built from changes with it, so
    // its dependents come along. Chosen rows are taken as chosen, in an order
    // in which each comes after the rows it references.
    if (mode == CompileMode::Needed)
        return projectsToCompileWithDependents(*m_projects, mode, selected);
    const QStringList chosenRows = projectsToCompile(*m_projects, mode, selected);
    const QSet<QString> chosen(chosenRows.cbegin(), chosenRows.cend());
    QStringList ordered;
    for (const QString &project : projectsToCompileWithDependents(*m_projects, CompileMode::All, selected)) {
        if (chosen.contains(project))
            ordered.append(project);
    }
    return ordered;
}

void frmComp::CompileProjects(CompileMode mode)
{
    if (heldBackByRun())
        return;
    if (evaluating()) {
        // Which projects need compiling is not known yet.
        showHint(tr("評価中はコンパイルできません"));
        return;
    }
    m_clbComp->holdBackRunButtons();

    // A folder that went away since it was chosen: nothing is compiled.
    if (const Result usable = checkBuildOptions(m_buildOptions); !usable) {
        message(usable.message(), mb::Exclamation);
        return;
    }
    if (message(runConfirmation(mode), mb::OkCancel | mb::Information) == mb::Cancel)
        return;

    m_runLog = RunLog(m_runLog.runNumber() + 1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList projects = projectsToRun(mode);
    m_rowsOfProject.clear();
    for (int row = 0; row < m_projects->count(); ++row)
        m_rowsOfProject[m_projects->entryAt(row).projectFile()].append(row);
    m_session = new CompileSession(compileSettings(), projects, *m_ctx.tempFiles, this);
    m_sinceSelect.start();
    connect(m_session, &CompileSession::cannotStart, m_pnlInfo, &StatusPanel::setText);
    connect(m_session, &CompileSession::turnStarted, this, &frmComp::onTurnStarted);
    connect(m_session, &CompileSession::messageAdded, this, &frmComp::onMessageAdded);
    connect(m_session, &CompileSession::turnFinished, this, &frmComp::onTurnFinished);
    connect(m_session, &CompileSession::turnSkipped, this, &frmComp::onTurnSkipped);
    connect(m_session, &CompileSession::logFailed, this,
            [this](const QString &failure) { m_lsvlog->append(RunLog::failure(failure)); });
    connect(m_session, &CompileSession::finished, this, &frmComp::onRunFinished);
    connect(m_session, &CompileSession::stateChanged, this, &frmComp::updateStopCommands);
    m_stbComp->startProgress(m_session->count());
    updateStopCommands();
    m_session->start();
}

void frmComp::showRunProgress()
{
    const CompileRun &run = m_session->run();
    // Skipped projects are done with too.
    m_stbComp->setProgress(run.finishedCount() + run.skippedCount(), run.count());
    // What the stop said holds until the run has ended.
    const QString text = m_session->isStopping() ? QString() : runProgressText(run, m_jobs);
    if (!text.isEmpty())
        m_pnlInfo->setText(text);
    if (isMinimized())
        setWindowTitle(m_pnlInfo->text());
}

void frmComp::onTurnStarted(int index)
{
    showRunProgress();
    showRunningRows(index);
    // With one job the rows appear as the project goes; with more, each
    // project's rows come together once it has finished.
    if (m_jobs == 1)
        m_lsvlog->selectRow(m_lsvlog->append(m_runLog.header(m_session->turn(index))));
}

void frmComp::onMessageAdded(int index, const QString &line)
{
    if (m_jobs > 1)
        return;
    const CompileTurn &turn = m_session->turn(index);
    const int row = m_lsvlog->append(m_runLog.message(turn, turn.messageCount, line));
    // Selecting scrolls the list, which lays it out again: once a slice.
    if (m_sinceSelect.elapsed() >= 15) {
        m_lsvlog->selectRow(row);
        m_sinceSelect.restart();
    }
}

void frmComp::onTurnFinished(int index)
{
    const CompileTurn &turn = m_session->turn(index);
    if (m_jobs > 1) {
        for (const LogRow &row : m_runLog.rowsOf(turn))
            m_lsvlog->append(row);
    }
    m_lsvlog->selectRow(m_runLog.finish(*m_log, turn));
    showRunProgress();
    showRunningRows(-1);
    updateStopCommands();
}

void frmComp::onTurnSkipped(int index, int because)
{
    m_lsvlog->selectRow(m_lsvlog->append(m_runLog.skipped(m_session->turn(index), m_session->turn(because))));
    const CompileRun &run = m_session->run();
    m_stbComp->setProgress(run.finishedCount() + run.skippedCount(), run.count());
}

void frmComp::onRunFinished(bool stopped)
{
    // m_session stays set until the end: commands that arrive while the
    // final message is up are still held back.
    const bool complete = !stopped && !m_session->stopRequested();
    // A project skipped for its reference is not built either.
    const int failed = m_session->run().failedCount() + m_session->run().skippedCount();
    const auto release = [this] {
        std::exchange(m_session, nullptr)->deleteLater();
        QApplication::restoreOverrideCursor();
    };
    m_runningRows->setRows({});
    m_stbComp->endProgress();
    updateStopCommands();

    if (m_closing.runEnded() != WindowClosing::Step::ReportRun) {
        release();
        closeAfterRun();
        emit compileRunFinished();
        return;
    }

    const bool allBuilt = complete && failed == 0;
    // The reasons stay in the final text: the rows only say "not started".
    m_pnlInfo->setText(runEndText(complete, failed, m_session->notStartedReasons() + skipReasons(*m_session),
                                  m_session->logFailure()));
    if (isMinimized())
        setWindowTitle(m_pnlInfo->text());
    // Somebody working in another window learns of the end from the taskbar.
    if (!isActiveWindow())
        QApplication::alert(this);
    message(m_pnlInfo->text(), mb::SystemModal | (allBuilt ? mb::Information : mb::Exclamation));
    if (isMinimized())
        showNormal();
    RefreshAllProjects();
    release();
    UpdateCommandState();
    LayoutWindow();
    emit compileRunFinished();
    // Asked to end while the final message was up.
    if (m_closing.quitting())
        close();
}

// ---------------------------------------------------------------- stopping and progress

void frmComp::StopCompile()
{
    const WindowClosing::Step asked = WindowClosing::stopRequested(runPhase());
    if (asked == WindowClosing::Step::Stay)
        return;
    carryOutStop(WindowClosing::stopAnswered(
        asked, [this](const QString &prompt, int flags) { return message(prompt, flags); },
        [this] { return runPhase(); }));
}

void frmComp::carryOutStop(WindowClosing::Step step)
{
    switch (step) {
    case WindowClosing::Step::StopAfterCurrent:
        stopRunAfterCurrent();
        break;
    case WindowClosing::Step::StopNow:
        m_session->stopNow();
        break;
    case WindowClosing::Step::Wait:
        showHint(tr("コンパイルの終了を待っています"));
        break;
    default:
        break;
    }
    updateStopCommands();
}

void frmComp::stopRunAfterCurrent()
{
    m_session->stopAfterCurrent();
    // The run goes on for a while yet: the user sees that the stop was heard.
    if (m_session && m_session->isStopping())
        m_pnlInfo->setText(tr("コンパイル中のプロジェクトが終わり次第中止します"));
}

void frmComp::onEscape()
{
    // A pass is stopped without a question and ends at once; a run is only
    // asked about once no pass goes on, so one Esc never does both.
    if (evaluating())
        StopEvaluation();
    else
        StopCompile();
}

void frmComp::updateStopCommands()
{
    const WindowClosing::Run phase = runPhase();
    const bool runStoppable = phase == WindowClosing::Run::Compiling || phase == WindowClosing::Run::Stopping;
    menuItem(MenuItem::CompileStop)->setEnabled(runStoppable);
    m_stopPass->setEnabled(runStoppable || evaluating());
}

QList<int> frmComp::runningRows() const
{
    return m_runningRows->rows();
}

void frmComp::showRunningRows(int started)
{
    QList<int> rows;
    if (m_session) {
        for (const QString &project : m_session->run().projectsInHand()) {
            for (int row : m_rowsOfProject.value(project)) {
                if (!rows.contains(row))
                    rows.append(row);
            }
        }
    }
    m_runningRows->setRows(rows);
    if (started < 0 || !m_session)
        return;
    if (const QList<int> startedRows = m_rowsOfProject.value(m_session->turn(started).key); !startedRows.isEmpty())
        m_lsvProject->currentView()->scrollTo(m_lsvProject->viewIndex(startedRows.first()));
}

void frmComp::showPassProgress()
{
    // A pass during a run leaves the bar to the run.
    if (m_session)
        return;
    if (evaluating())
        m_stbComp->setProgress(int(m_pass->doneCount()), int(m_pass->total()));
    else
        m_stbComp->endProgress();
}

} // namespace vbfleet

// Evaluation of the entries, the compile run and the compiler's log.
#include "app/frmComp.h"

#include "app/ClientLayout.h"
#include "app/LogModel.h"
#include "app/LogView.h"
#include "app/ProjectListView.h"
#include "app/RunLog.h"
#include "app/SplitterLayout.h"
#include "app/StatusBar.h"
#include "compile/CompileSession.h"
#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"
#include "text/Messages.h"

#include <QApplication>
#include <QToolButton>
#include <QTreeView>

namespace vbfleet {

const EvaluationOptions &frmComp::evaluationOptions()
{
    m_evaluationOptions.checkReferences = m_checkReferences;
    return m_evaluationOptions;
}

void frmComp::EvaluateProject(int row)
{
    evaluateEntry(*m_projects, row, EvaluationPass {m_document->folder(), evaluationOptions()});
}

void frmComp::RefreshAllProjects()
{
    evaluateList(*m_projects, EvaluationPass {m_document->folder(), evaluationOptions()});
    m_splitter->setBarTop(m_layout->middleBarTop(m_lsvProject));
}

bool frmComp::compiling() const
{
    return m_session && m_session->state() == CompileSession::State::Running;
}

CompileSettings frmComp::compileSettings() const
{
    CompileSettings settings = m_compileSettings;
    settings.jobs = m_jobs;
    return settings;
}

void frmComp::CompileProjects(CompileMode mode)
{
    if (heldBackByRun())
        return;
    m_clbComp->holdBackRunButtons();

    if (message(runConfirmation(mode), mb::OkCancel | mb::Information) == mb::Cancel)
        return;

    m_runLog = RunLog(m_runLog.runNumber() + 1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList projects = projectsToCompile(*m_projects, mode, m_lsvProject->selectedRows());
    m_session = new CompileSession(compileSettings(), projects, *m_ctx.tempFiles, this);
    m_sinceSelect.start();
    connect(m_session, &CompileSession::cannotStart, m_pnlInfo, &StatusPanel::setText);
    connect(m_session, &CompileSession::turnStarted, this, &frmComp::onTurnStarted);
    connect(m_session, &CompileSession::messageAdded, this, &frmComp::onMessageAdded);
    connect(m_session, &CompileSession::turnFinished, this, &frmComp::onTurnFinished);
    connect(m_session, &CompileSession::logFailed, this,
            [this](const QString &failure) { m_lsvlog->append(RunLog::failure(failure)); });
    connect(m_session, &CompileSession::finished, this, &frmComp::onRunFinished);
    m_session->start();
}

void frmComp::showRunProgress()
{
    const QString text = runProgressText(m_session->run(), m_jobs);
    if (!text.isEmpty())
        m_pnlInfo->setText(text);
    if (isMinimized())
        setWindowTitle(m_pnlInfo->text());
}

void frmComp::onTurnStarted(int index)
{
    showRunProgress();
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
}

void frmComp::onRunFinished(bool stopped)
{
    // m_session stays set until the end: commands that arrive while the
    // final message is up are still held back.
    const bool complete = !stopped && !m_session->stopRequested();
    const int failed = m_session->run().failedCount();
    const auto release = [this] {
        std::exchange(m_session, nullptr)->deleteLater();
        QApplication::restoreOverrideCursor();
    };

    if (m_closing.runEnded() != WindowClosing::Step::ReportRun) {
        release();
        closeAfterRun();
        emit compileRunFinished();
        return;
    }

    const bool allBuilt = complete && failed == 0;
    // The reasons stay in the final text: the rows only say "not started".
    m_pnlInfo->setText(runEndText(complete, failed, m_session->notStartedReasons(), m_session->logFailure()));
    if (isMinimized())
        setWindowTitle(m_pnlInfo->text());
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

} // namespace vbfleet

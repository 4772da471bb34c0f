// Evaluation of the entries, the compile run and the compiler's log.
#include "app/frmComp.h"

#include "app/LogView.h"
#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "app/LogModel.h"
#include "app/SplitterLayout.h"
#include "compile/CompileSession.h"
#include "compile/CompilerCommand.h"
#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"
#include "text/Messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QToolButton>
#include <QTreeView>

#include <cmath>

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

    const double listTop = twips(m_lsvProject->y());
    const double statusTop = twips(m_stbComp->y());
    const long distance = std::lrint(statusTop - listTop); // halves to even
    m_splitter->setBarTop(listTop + double(distance / 2));
}

bool frmComp::compiling() const
{
    return m_session && m_session->state() == CompileSession::State::Running;
}

CompileSettings frmComp::compileSettings() const
{
    CompileSettings settings = m_compileSettings;
    settings.compilerPath = compilerPath();
    settings.jobs = m_jobs;
    return settings;
}

void frmComp::CompileProjects(CompileMode mode)
{
    if (heldBackByRun())
        return;
    holdBackRunCommands();

    const QString confirmation = mode == CompileMode::Selected ? msg::kConfirmSelected
        : mode == CompileMode::Needed                          ? msg::kConfirmNeeded
                                                               : msg::kConfirmAll;
    if (message(confirmation, mb::OkCancel | mb::Information) == mb::Cancel)
        return;

    ++m_runNumber;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList projects = projectsToCompile(*m_projects, mode, m_lsvProject->selectedRows());
    m_session = new CompileSession(compileSettings(), projects, *m_ctx.tempFiles, this);
    m_sinceSelect.start();
    connect(m_session, &CompileSession::cannotStart, m_pnlInfo, &StatusPanel::setText);
    connect(m_session, &CompileSession::turnStarted, this, &frmComp::onTurnStarted);
    connect(m_session, &CompileSession::messageAdded, this, &frmComp::onMessageAdded);
    connect(m_session, &CompileSession::turnFinished, this, &frmComp::onTurnFinished);
    connect(m_session, &CompileSession::logFailed, this, &frmComp::onLogFailed);
    connect(m_session, &CompileSession::finished, this, &frmComp::onRunFinished);
    m_session->start();
}

void frmComp::showRunProgress()
{
    const CompileRun &run = m_session->run();
    const QStringList inHand = run.projectsInHand();
    if (m_jobs == 1) {
        if (!inHand.isEmpty())
            m_pnlInfo->setText(inHand.first() + msg::kCompiling);
    } else {
        QStringList names;
        for (const QString &project : inHand)
            names.append(QFileInfo(project).fileName());
        m_pnlInfo->setText(QStringLiteral("%1 / %2 ").arg(run.finishedCount()).arg(run.count())
                           + names.join(QStringLiteral(", ")) + msg::kCompiling);
    }
    if (isMinimized())
        setWindowTitle(m_pnlInfo->text());
}

QString frmComp::turnKey(int index) const
{
    return runKey(m_session->turn(index).key, m_runNumber);
}

void frmComp::onTurnStarted(int index)
{
    showRunProgress();
    // With one job the rows appear as the project goes; with more, each
    // project's rows come together once it has finished.
    if (m_jobs == 1)
        m_lsvlog->selectRow(m_lsvlog->append(headerRow(index)));
}

LogRow frmComp::headerRow(int index) const
{
    const CompileTurn &turn = m_session->turn(index);
    LogRow header;
    header.kind = LogRow::Kind::Header;
    header.key = turnKey(index);
    header.name = turn.key;
    header.date = turn.startTime;
    return header;
}

void frmComp::onMessageAdded(int index, const QString &line)
{
    if (m_jobs > 1)
        return;
    const int row = m_lsvlog->append(messageRow(index, m_session->turn(index).messageCount, line));
    // Selecting scrolls the list, which lays it out again: once a slice.
    if (m_sinceSelect.elapsed() >= 15) {
        m_lsvlog->selectRow(row);
        m_sinceSelect.restart();
    }
}

LogRow frmComp::messageRow(int index, int n, const QString &message) const
{
    LogRow row;
    row.kind = LogRow::Kind::Message;
    row.key = turnKey(index) + u':' + QString::number(n);
    row.comment = message;
    return row;
}

void frmComp::onTurnFinished(int index)
{
    const CompileTurn &turn = m_session->turn(index);
    const QString key = turnKey(index);
    if (m_jobs > 1) {
        m_lsvlog->append(headerRow(index));
        for (int n = 1; n <= turn.messages.size(); ++n)
            m_lsvlog->append(messageRow(index, n, turn.messages[n - 1]));
    }
    const bool built = turn.result == CompileResult::Built;
    // The log may have been cleared meanwhile; rows no longer there are skipped.
    const int header = m_log->find(key);
    m_log->setComment(header, resultText(*turn.result));
    int last = header;
    if (!built)
        m_log->setFailed(header);
    for (int n = 1; n <= turn.messageCount; ++n) {
        const int row = m_log->find(key + u':' + QString::number(n));
        if (row < 0)
            continue;
        last = row;
        if (!built)
            m_log->setFailed(row);
    }
    m_lsvlog->selectRow(last);
    showRunProgress();
}

void frmComp::onLogFailed(const QString &failure)
{
    LogRow row;
    row.kind = LogRow::Kind::Message;
    row.comment = failure;
    m_log->setFailed(m_lsvlog->append(row));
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
    QString text = msg::runEnded(!complete, failed);
    for (const QString &reason : m_session->notStartedReasons())
        text += QStringLiteral("：") + reason;
    if (!m_session->logFailure().isEmpty())
        text += QStringLiteral("：") + m_session->logFailure();
    m_pnlInfo->setText(text);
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

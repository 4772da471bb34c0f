// Evaluation of the entries, the compile run and the compiler's log.
#include "app/frmComp.h"

#include "app/LogView.h"
#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "evaluation/EvaluationPass.h"
#include "compile/CompileRun.h"
#include "compile/CompilerCommand.h"
#include "app/LogModel.h"
#include "evaluation/ProjectEvaluator.h"
#include "evaluation/TimeText.h"
#include "compile/WineCompiler.h"
#include "list/ProjectListModel.h"
#include "compile/CompileLogWriter.h"
#include "text/Messages.h"
#include "services/TempFileService.h"
#include "app/SplitterLayout.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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

void frmComp::CompileProjects(CompileMode mode)
{
    if (heldBackByRun())
        return;
    for (int i : {1, 2, 3, 4, 5, 6, 7})
        m_buttons[size_t(i)]->setEnabled(false);

    const QString confirmation = mode == CompileMode::Selected ? msg::kConfirmSelected
        : mode == CompileMode::Needed                          ? msg::kConfirmNeeded
                                                               : msg::kConfirmAll;
    if (message(confirmation, mb::OkCancel | mb::Information) == mb::Cancel)
        return;

    ++m_runNumber;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_compiling = true;

    const QStringList projects = projectsToCompile(*m_projects, mode, m_lsvProject->selectedRows());
    m_runLog = std::make_unique<RunLog>();
    m_runLog->turns.resize(size_t(projects.size()));
    m_runLog->sinceSelect.start();
    m_run = new CompileRun(projects, compilerPath(), m_jobs, m_compileTimeout, *m_ctx.tempFiles, this);
    const WineCompiler wine(m_wineProgram);
    m_run->setCommandAdapter([wine](CommandLine &command) { return wine.apply(command); });
    m_notStartedReason.clear();
    connect(m_run, &CompileRun::cannotStart, this, [this](int, const QString &reason) {
        m_notStartedReason = reason;
        m_pnlInfo->setText(reason);
    });
    connect(m_run, &CompileRun::projectStarted, this, &frmComp::onProjectStarted);
    connect(m_run, &CompileRun::messageLine, this, &frmComp::onMessageLine);
    connect(m_run, &CompileRun::projectFinished, this, &frmComp::onProjectFinished);
    connect(m_run, &CompileRun::finished, this, &frmComp::onRunFinished);
    m_run->start();
}

void frmComp::showRunProgress()
{
    const QStringList inHand = m_run->projectsInHand();
    if (m_jobs == 1) {
        if (!inHand.isEmpty())
            m_pnlInfo->setText(inHand.first() + msg::kCompiling);
    } else {
        QStringList names;
        for (const QString &project : inHand)
            names.append(QFileInfo(project).fileName());
        m_pnlInfo->setText(QStringLiteral("%1 / %2 ").arg(m_run->finishedCount()).arg(m_run->count())
                           + names.join(QStringLiteral(", ")) + msg::kCompiling);
    }
    if (isMinimized())
        setWindowTitle(m_pnlInfo->text());
}

void frmComp::onProjectStarted(int index, const QString &projectPath, const QString &startTime)
{
    RunTurn &turn = m_runLog->turns[size_t(index)];
    turn.key = runKey(projectPath, m_runNumber);
    turn.project = projectPath;
    turn.startTime = startTime;
    showRunProgress();
    // With one job the rows appear as the project goes; with more, each
    // project's rows come together once it has finished.
    if (m_jobs == 1)
        m_lsvlog->selectRow(m_lsvlog->append(headerRow(turn)));
}

LogRow frmComp::headerRow(const RunTurn &turn) const
{
    LogRow header;
    header.kind = LogRow::Kind::Header;
    header.key = turn.key;
    header.name = turn.project;
    header.date = turn.startTime;
    return header;
}

void frmComp::onMessageLine(int index, const QString &line)
{
    RunTurn &turn = m_runLog->turns[size_t(index)];
    turn.messages.append(line);
    if (m_jobs > 1)
        return;
    const int row = m_lsvlog->append(messageRow(turn, int(turn.messages.size())));
    // Selecting scrolls the list, which lays it out again: once a slice.
    if (m_runLog->sinceSelect.elapsed() >= 15) {
        m_lsvlog->selectRow(row);
        m_runLog->sinceSelect.restart();
    }
}

LogRow frmComp::messageRow(const RunTurn &turn, int n) const
{
    LogRow row;
    row.kind = LogRow::Kind::Message;
    row.key = turn.key + u':' + QString::number(n);
    row.comment = turn.messages[n - 1];
    return row;
}

void frmComp::onProjectFinished(int index, CompileResult result)
{
    RunTurn &turn = m_runLog->turns[size_t(index)];
    if (m_jobs > 1) {
        m_lsvlog->append(headerRow(turn));
        for (int n = 1; n <= turn.messages.size(); ++n)
            m_lsvlog->append(messageRow(turn, n));
    }
    const bool built = result == CompileResult::Built;
    // The log may have been cleared meanwhile; rows no longer there are skipped.
    const int header = m_log->find(turn.key);
    m_log->setComment(header, resultText(result));
    int last = header;
    if (!built)
        m_log->setFailed(header);
    for (int n = 1; n <= turn.messages.size(); ++n) {
        const int row = m_log->find(turn.key + u':' + QString::number(n));
        if (row < 0)
            continue;
        last = row;
        if (!built)
            m_log->setFailed(row);
    }
    m_lsvlog->selectRow(last);

    QStringList lines;
    for (const QString &message : std::as_const(turn.messages))
        lines.append(compileLogLine(turn.project, message));
    if (!lines.isEmpty() && !m_logWriter->writeLines(lines) && m_runLog->logFailure.isEmpty()) {
        // Once per run: a full disk would otherwise add a row per project.
        m_runLog->logFailure = msg::logNotWritten(m_logWriter->path(), m_logWriter->errorString());
        LogRow row;
        row.kind = LogRow::Kind::Message;
        row.comment = m_runLog->logFailure;
        m_log->setFailed(m_lsvlog->append(row));
    }
    turn.messages.clear();
    showRunProgress();
}

void frmComp::onRunFinished(bool stopped)
{
    // m_run stays set until the end: commands that arrive while the final
    // message is up are still held back.
    const QString logFailure = m_runLog ? m_runLog->logFailure : QString();
    m_runLog.reset();
    const bool complete = m_compiling && !stopped;
    const int failed = m_run->failedCount();
    m_compiling = false;
    const auto release = [this] {
        std::exchange(m_run, nullptr)->deleteLater();
        QApplication::restoreOverrideCursor();
    };

    if (m_quitNow) {
        release();
        m_programClose = true;
        close();
        emit compileRunFinished();
        return;
    }

    if (m_closeWhenRunEnds) {
        // The user asked to quit: no closing message, the window goes.
        release();
        Exit();
        if (!m_programClose) {
            // The user kept the window after all.
            UpdateCommandState();
            LayoutWindow();
        }
        emit compileRunFinished();
        return;
    }

    const bool allBuilt = complete && failed == 0;
    // The reason stays in the final text: the rows only say "not started".
    const QString reason = std::exchange(m_notStartedReason, QString());
    m_pnlInfo->setText(msg::runEnded(!complete, failed)
                       + (reason.isEmpty() ? QString() : QStringLiteral("：") + reason)
                       + (logFailure.isEmpty() ? QString() : QStringLiteral("：") + logFailure));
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
    if (m_quitNow) {
        m_programClose = true;
        close();
    }
}

} // namespace vbfleet

// Evaluation of the entries, the compile run and the compiler's log.
#include "app/frmComp.h"

#include "app/LogView.h"
#include "app/ProjectListView.h"
#include "app/StatusBar.h"
#include "build/BulkEvaluation.h"
#include "build/CompilerCommand.h"
#include "build/CompilerOutput.h"
#include "build/LogModel.h"
#include "build/ProjectEvaluator.h"
#include "build/TimeText.h"
#include "build/WineCompiler.h"
#include "list/ProjectListModel.h"
#include "services/CompileLogWriter.h"
#include "services/Messages.h"
#include "services/ProcessService.h"
#include "services/TempFileService.h"
#include "services/ui/SplitterLayout.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QToolButton>
#include <QTreeView>

#include <cmath>

namespace vbfleet {

namespace {
// How long the log is filled between two passes through the event loop.
constexpr qint64 kEventSliceMs = 15;
} // namespace

void frmComp::EvaluateProject(int row)
{
    evaluateEntry(*m_projects, row);
}

void frmComp::RefreshAllProjects()
{
    evaluateEntries(*m_projects, 0, m_projects->count() - 1);

    const double listTop = twips(m_lsvProject->y());
    const double statusTop = twips(m_stbComp->y());
    const long distance = std::lrint(statusTop - listTop); // halves to even
    m_splitter->setBarTop(listTop + double(distance / 2));
}

void frmComp::CompileProjects(CompileMode mode)
{
    for (int i : {1, 2, 3, 4, 5, 6, 7})
        m_buttons[size_t(i)]->setEnabled(false);

    QString confirmation;
    switch (mode) {
    case CompileMode::Selected:
        confirmation = msg::kConfirmSelected;
        break;
    case CompileMode::Needed:
        confirmation = msg::kConfirmNeeded;
        break;
    case CompileMode::All:
        confirmation = msg::kConfirmAll;
        break;
    }
    if (message(confirmation, mb::OkCancel | mb::Information) == mb::Cancel)
        return;

    ++m_runNumber;
    ++m_runDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_compiling = true;

    const int count = m_projects->count();
    for (int row = 0; row < count && row < m_projects->count(); ++row) {
        const QString key = m_projects->entryAt(row).key;
        m_pnlInfo->setText(key + msg::kCompiling);
        if (isMinimized())
            setWindowTitle(m_pnlInfo->text());
        QApplication::processEvents();
        if (!m_compiling)
            break;
        if (row >= m_projects->count())
            break;
        bool qualifies = true;
        if (mode == CompileMode::Selected)
            qualifies = m_lsvProject->isSelected(row);
        else if (mode == CompileMode::Needed)
            qualifies = !m_projects->entryAt(row).subItem(StatusMark).isEmpty();
        if (qualifies)
            CompileOneProject(m_projects->entryAt(row).projectFile());
    }

    if (m_exitRequested) {
        // The user asked to quit: no closing message, the window goes.
        QApplication::restoreOverrideCursor();
        m_compiling = false;
        if (--m_runDepth == 0)
            Exit();
        return;
    }

    const bool complete = m_compiling;
    // The reason stays in the final text: the rows only say "not started".
    const QString reason = std::exchange(m_notStartedReason, QString());
    m_pnlInfo->setText((complete ? msg::kRunComplete : msg::kRunStopped)
                       + (reason.isEmpty() ? QString() : QStringLiteral("：") + reason));
    if (isMinimized())
        setWindowTitle(m_pnlInfo->text());
    message(m_pnlInfo->text(), mb::SystemModal | (complete ? mb::Information : mb::Exclamation));
    if (isMinimized())
        showNormal();
    RefreshAllProjects();
    QApplication::restoreOverrideCursor();
    m_compiling = false;
    --m_runDepth;
}

void frmComp::CompileOneProject(const QString &projectPath)
{
    const QString key = runKey(projectPath, m_runNumber);
    LogRow header;
    header.kind = LogRow::Kind::Header;
    header.key = key;
    header.name = projectPath;
    header.date = nowTimeText();
    m_lsvlog->selectRow(m_lsvlog->append(header));
    QString lastKey = key;

    const QString outputFile = m_ctx.tempFiles->temporaryFileName(QStringLiteral("cmp"));
    CommandLine command = compilerCommand(compilerPath(), projectPath, outputFile);
    const Result launch = WineCompiler(m_wineProgram).apply(command);
    const int started = launch ? m_ctx.processes->runAndWait(command) : 0;

    if (started == 0) {
        m_log->setComment(m_log->find(key), msg::kNotStarted);
        if (!launch) {
            m_notStartedReason = launch.message();
            m_pnlInfo->setText(launch.message());
        }
    } else {
        m_log->setComment(m_log->find(key), msg::kBuilt);
        CompilerOutputReader reader = CompilerOutputReader::fromFile(outputFile);
        int n = 1;
        QString line;
        QElapsedTimer slice;
        for (bool first = true;; first = false) {
            // Every pass through the event loop lays the whole log list out
            // again, so events are handled once per slice of lines rather than
            // after each one; the newest row is selected and shown then.
            if (first || slice.elapsed() >= kEventSliceMs) {
                m_lsvlog->selectRow(m_log->find(lastKey));
                QApplication::processEvents();
                slice.start();
            }
            if (!reader.next(line))
                break;
            LogRow row;
            row.kind = LogRow::Kind::Message;
            row.key = key + u':' + QString::number(n);
            row.comment = line;
            m_lsvlog->append(row);
            m_logWriter->writeLine(compileLogLine(projectPath, line));
            lastKey = row.key;
            ++n;
        }
    }

    // The log may have been cleared meanwhile; then there is nothing to select.
    m_lsvlog->selectRow(m_log->find(lastKey));
    TempFileService::remove(outputFile);
}

} // namespace vbfleet

#include "app/RunLog.h"

#include "compile/CompileSession.h"
#include "compile/CompilerCommand.h"
#include "text/Messages.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace vbfleet {

QString RunLog::keyOf(const CompileTurn &turn) const
{
    return runKey(turn.key, m_runNumber);
}

LogRow RunLog::header(const CompileTurn &turn) const
{
    LogRow row;
    row.kind = LogRow::Kind::Header;
    row.key = keyOf(turn);
    row.name = turn.key;
    row.date = turn.startTime;
    return row;
}

LogRow RunLog::message(const CompileTurn &turn, int n, const QString &text) const
{
    LogRow row;
    row.kind = LogRow::Kind::Message;
    row.key = keyOf(turn) + u':' + QString::number(n);
    row.comment = text;
    row.project = turn.key;
    return row;
}

QList<LogRow> RunLog::rowsOf(const CompileTurn &turn) const
{
    QList<LogRow> rows {header(turn)};
    for (int n = 1; n <= turn.messages.size(); ++n)
        rows.append(message(turn, n, turn.messages[n - 1]));
    return rows;
}

int RunLog::finish(LogModel &log, const CompileTurn &turn) const
{
    const QString key = keyOf(turn);
    const bool built = turn.result == CompileResult::Built;
    const int header = log.find(key);
    if (turn.result)
        log.setComment(header, resultText(*turn.result));
    int last = header;
    if (!built)
        log.setFailed(header);
    for (int n = 1; n <= turn.messageCount; ++n) {
        const int row = log.find(key + u':' + QString::number(n));
        if (row < 0)
            continue;
        last = row;
        if (!built)
            log.setFailed(row);
    }
    return last;
}

LogRow RunLog::skipped(const CompileTurn &turn, const CompileTurn &referenced) const
{
    LogRow row;
    row.kind = LogRow::Kind::Message;
    row.key = keyOf(turn) + QStringLiteral(":skipped");
    row.project = turn.key;
    row.comment = msg::skippedForReference(turn.key, referenced.key);
    row.failed = true;
    return row;
}

LogRow RunLog::failure(const QString &text)
{
    LogRow row;
    row.kind = LogRow::Kind::Message;
    row.comment = text;
    row.failed = true;
    return row;
}

QString runConfirmation(CompileMode mode)
{
    switch (mode) {
    case CompileMode::Selected:
        return msg::kConfirmSelected;
    case CompileMode::Needed:
        return msg::kConfirmNeeded;
    case CompileMode::All:
        break;
    }
    return msg::kConfirmAll;
}

QString runProgressText(const CompileRun &run, int jobs)
{
    const QStringList inHand = run.projectsInHand();
    if (jobs == 1)
        return inHand.isEmpty() ? QString() : inHand.first() + msg::kCompiling;
    QStringList names;
    for (const QString &project : inHand)
        names.append(QFileInfo(project).fileName());
    // Skipped projects are done with too.
    return QStringLiteral("%1 / %2 ").arg(run.finishedCount() + run.skippedCount()).arg(run.count())
        + names.join(QStringLiteral(", ")) + msg::kCompiling;
}

QStringList skipReasons(const CompileSession &session)
{
    QStringList reasons;
    for (int i = 0; i < session.count(); ++i) {
        const CompileTurn &turn = session.turn(i);
        if (turn.skippedFor)
            reasons.append(msg::skippedForReference(QFileInfo(turn.key).fileName(),
                                                    QFileInfo(session.turn(*turn.skippedFor).key).fileName()));
    }
    return reasons;
}

QString runEndText(bool complete, int failed, const QStringList &notStarted, const QString &logFailure)
{
    QString text = msg::runEnded(!complete, failed);
    for (const QString &reason : notStarted)
        text += QCoreApplication::translate("vbfleet", "：") + reason;
    if (!logFailure.isEmpty())
        text += QCoreApplication::translate("vbfleet", "：") + logFailure;
    return text;
}

} // namespace vbfleet

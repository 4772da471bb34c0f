#pragma once

#include "app/LogModel.h"
#include "compile/CompileRun.h"
#include "compile/CompileSelection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vbfleet {

class CompileRun;
class CompileSession;
struct CompileTurn;

// The log rows of one compile run: a header per project turn and one row
// per message line, keyed by the project and the run's number so that the
// rows of runs before stay apart.
class RunLog {
public:
    explicit RunLog(int runNumber = 0)
        : m_runNumber(runNumber)
    {
    }

    int runNumber() const { return m_runNumber; }
    QString keyOf(const CompileTurn &turn) const;
    LogRow header(const CompileTurn &turn) const;
    // The n-th message line of a turn, counted from 1.
    LogRow message(const CompileTurn &turn, int n, const QString &text) const;
    // A finished turn's rows at once: the header, then its messages.
    QList<LogRow> rowsOf(const CompileTurn &turn) const;
    // The header of a finished turn says how it ended, and every row of a
    // turn that did not build is marked failed. Rows the log no longer has
    // (it was cleared) are skipped. Returns the last row still there, or -1.
    int finish(LogModel &log, const CompileTurn &turn) const;

    // A project the run left out because one it references did not build:
    // one row, marked failed, that names both.
    LogRow skipped(const CompileTurn &turn, const CompileTurn &referenced) const;

    // A row with no project, marked failed: compile.log could not be written.
    static LogRow failure(const QString &text);

private:
    int m_runNumber;
};

// The question before a run of the selected, the marked or all projects.
QString runConfirmation(CompileMode mode);

// The "Info" panel during a run: the project in hand with one job; with
// more, how many have finished and the names of those in hand. Empty with
// one job and none in hand: the panel keeps what it shows.
QString runProgressText(const CompileRun &run, int jobs);

// Why each project the run skipped was left out, by the file names, in
// the run's order; for the text of its end.
QStringList skipReasons(const CompileSession &session);

// The text of a run's end, with each reason a compiler could not start and
// the failure to write compile.log after it.
QString runEndText(bool complete, int failed, const QStringList &notStarted, const QString &logFailure);

} // namespace vbfleet

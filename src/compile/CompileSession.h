#pragma once

#include "compile/CompileLogWriter.h"
#include "compile/CompileRun.h"
#include "compile/CompileSettings.h"
#include "compile/WineCompiler.h"

#include <QObject>
#include <QStringList>

#include <optional>
#include <vector>

namespace vbfleet {

class TempFileService;

// One project's turn in a session.
struct CompileTurn {
    QString key; // the project file, as the run was given it
    QString startTime; // empty until the turn has started
    // The compiler's message lines; given back once the turn has been
    // reported, so that a flood of output is held for one turn only.
    QStringList messages;
    int messageCount = 0;
    std::optional<CompileResult> result; // set once the turn has finished
    // Set when the turn was skipped: the index of the referenced project
    // that did not build.
    std::optional<int> skippedFor;
};

// One compile run as both front ends drive it: the run over the projects,
// started through Wine where the compiler needs it, each finished turn's
// lines appended to compile.log. What the user must be told comes once per
// run: each distinct reason why a compiler could not start, and the first
// failure to write compile.log.
//
// For each project: turnStarted, messageAdded for each line, turnFinished
// (then its lines go to compile.log); after the last, or after a stop once
// the projects in hand are done, finished.
class CompileSession : public QObject {
    Q_OBJECT

public:
    enum class State {
        Idle, // not started yet, or finished
        Running,
        StoppingAfterCurrent, // the projects in hand are finished, no more start
        StoppingNow, // the running compilers are being ended
    };

    CompileSession(const CompileSettings &settings, QStringList projects, TempFileService &tempFiles,
                   QObject *parent = nullptr);

    // Starts the run; the signals follow from the event loop.
    void start();
    void stopAfterCurrent();
    // Also before start(): the run then starts no project.
    void stopNow();

    State state() const { return m_state; }
    bool isStopping() const { return m_state == State::StoppingAfterCurrent || m_state == State::StoppingNow; }
    // Whether a stop was asked for at any time of this session.
    bool stopRequested() const { return m_stopRequested; }
    bool hasFinished() const { return m_finished; }

    const CompileRun &run() const { return m_run; }
    int count() const { return m_run.count(); }
    const CompileTurn &turn(int index) const { return m_turns[size_t(index)]; }
    // The reasons said so far, in the order they came.
    const QStringList &notStartedReasons() const { return m_reasons; }
    // Why compile.log lacks lines of this run; empty while it has them all.
    const QString &logFailure() const { return m_logFailure; }
    QString logPath() const { return m_log.path(); }

    void setGracePeriod(int milliseconds) { m_run.setGracePeriod(milliseconds); }

signals:
    void stateChanged(CompileSession::State state);
    void turnStarted(int index);
    void messageAdded(int index, const QString &line);
    void turnFinished(int index);
    // The project at index is not compiled: the one at because, which it
    // references, did not build.
    void turnSkipped(int index, int because);
    // Once per distinct reason in a run.
    void cannotStart(const QString &reason);
    // Once per run, at the first lines that did not get into compile.log.
    void logFailed(const QString &message);
    // stopped: the run ended before every project had its turn.
    void finished(bool stopped);

private:
    void setState(State state);
    void onStarted(int index, const QString &startTime);
    void onCannotStart(const QString &reason);
    void onFinished(int index, CompileResult result);
    void writeLog(const CompileTurn &turn);

    CompileRun m_run;
    WineCompiler m_wine;
    CompileLogWriter m_log;
    std::vector<CompileTurn> m_turns;
    QStringList m_reasons;
    QString m_logFailure;
    State m_state = State::Idle;
    bool m_stopRequested = false;
    bool m_finished = false;
};

} // namespace vbfleet

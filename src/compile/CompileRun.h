#pragma once

#include "project/BuildOptions.h"
#include "text/Messages.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vbfleet {

class CompilerOutputReader;
class Result;
struct CommandLine;
class TempFileService;

// How one project's turn ended.
enum class CompileResult {
    Built, // exit code 0, and the executable now exists and was written during the turn
    Failed, // the compiler ran, but the executable was not written or the exit code was not 0
    NotStarted, // the compiler could not be started
    TimedOut, // the compiler ran past the time limit and was ended
};

// Column 3 of a header row for a result; the command line prints it for
// scripts (For::Machine).
QString resultText(CompileResult result, msg::For reader = msg::For::User);

// Runs the compiler over a set of projects without blocking: up to `jobs`
// compilers at once, each with its own output file, each under the time
// limit. Reports by signals from the event loop; nothing in it waits in a
// nested event loop. With more than one job a project is not started before
// the projects of the same run that it references have finished; with one
// job the projects go in the given order.
//
// For each project: projectStarted, then once its compiler has ended its
// message lines one after another (never mixed with another project's), then
// projectFinished. A project file that the run holds under several names
// (the same file on disk) is compiled once: its other entries follow right
// after it with the same start, messages and result. After the last project, or after a stop once the projects
// in hand are done, finished.
class CompileRun : public QObject {
    Q_OBJECT

public:
    CompileRun(QStringList projects, QString compilerPath, int jobs, int timeoutSeconds, TempFileService &tempFiles,
               QObject *parent = nullptr);
    // Ends compilers that still run, at once, and removes their output files.
    ~CompileRun() override;

    // Starts the first projects; the signals follow from the event loop.
    void start();
    // Starts no further project; the ones in hand are finished normally.
    void stopAfterCurrent();
    // Starts no further project and ends the running compilers' process
    // trees (asked to end first, killed after the grace period); their
    // output files are removed unread. finished(true) follows once they have
    // ended.
    void stopNow();

    // Rewrites each compiler command before it is started (to run it through
    // Wine, say). A failure means the compiler cannot start: the project is
    // not started, and cannotStart() says why.
    void setCommandAdapter(std::function<Result(CommandLine &)> adapt) { m_adapt = std::move(adapt); }

    // How long a compiler that was asked to end gets before it is killed.
    void setGracePeriod(int milliseconds) { m_graceMs = milliseconds; }
    // The IDE's options for every turn of the run; set before start().
    void setBuildOptions(const BuildOptions &options) { m_options = options; }
    // When the files that references name are inputs: a project waits for
    // the projects of the run that it references whatever the jobs, and one
    // whose reference did not build is skipped (projectSkipped). Set before
    // start().
    void setBuildDependentsAfter(bool on) { m_dependentsAfter = on; }

    bool isRunning() const { return m_started && !m_done; }
    bool isStopping() const { return m_stopping; }
    int count() const { return int(m_projects.size()); }
    const QStringList &projects() const { return m_projects; }
    int finishedCount() const { return m_finished; }
    // Projects skipped because a project they reference did not build.
    int skippedCount() const { return m_skipped; }
    // Projects that finished other than Built.
    int failedCount() const { return m_failed; }
    int resultCount(CompileResult result) const;
    // The projects whose compiler runs or whose output is being read.
    QStringList projectsInHand() const;

signals:
    void projectStarted(int index, const QString &projectPath, const QString &startTime);
    void messageLine(int index, const QString &line);
    // Before projectFinished(index, NotStarted), when the command adapter refused.
    void cannotStart(int index, const QString &reason);
    void projectFinished(int index, CompileResult result);
    // The project at index will not be compiled: the one at because, which it
    // references directly or through others, did not build.
    void projectSkipped(int index, int because);
    void finished(bool stopped);

private:
    struct Turn;

    void startMore();
    void startTurn(int index);
    void notStarted(int index, const QString &reason);
    void onProcessEnded(int index, bool crashed, int exitCode);
    void onTimeLimit(int index);
    void readSome();
    void finishTurn(int index, CompileResult result);
    void shareTurn(int index, int primary);
    void findSameFiles();
    void say(int index, const QString &line);
    void setAsidePartial(int index);
    void sayPartial(int index);
    void finishRunIfDone();
    bool ready(int index) const;
    void skipDependentsOf(int index, int because);

    QStringList m_projects;
    QString m_compiler;
    BuildOptions m_options;
    int m_jobs;
    int m_timeoutSeconds;
    TempFileService &m_tempFiles;
    int m_graceMs = 3000;
    std::function<Result(CommandLine &)> m_adapt;

    std::vector<std::unique_ptr<Turn>> m_turns;
    QList<QList<int>> m_dependencies;
    std::deque<int> m_toRead; // turns whose compiler has ended, in the order they ended
    std::unique_ptr<CompilerOutputReader> m_reader;
    int m_reading = -1;
    QList<int> m_inHand; // turns whose compiler runs or whose output is being read
    int m_firstWaiting = 0;
    int m_running = 0; // compilers started and not yet through with
    int m_finished = 0;
    int m_skipped = 0;
    bool m_dependentsAfter = false;
    int m_failed = 0;
    std::array<int, 4> m_resultCounts {};
    bool m_started = false;
    bool m_stopping = false;
    bool m_done = false;
};

} // namespace vbfleet

#include "compile/CompileRun.h"

#include "compile/CompilerCommand.h"
#include "compile/CompilerOutput.h"
#include "compile/ExecutableWatch.h"
#include "evaluation/TimeText.h"
#include "project/ProjectReferences.h"
#include "services/FileIdentity.h"
#include "services/ProcessService.h"
#include "services/ProcessTree.h"
#include "services/Result.h"
#include "services/TempFileService.h"
#include "text/Messages.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <map>

namespace vbfleet {

namespace {

// How long the output is read between two passes through the event loop.
constexpr qint64 kReadSliceMs = 15;

} // namespace

QString resultText(CompileResult result, msg::For reader)
{
    switch (result) {
    case CompileResult::Built:
        return msg::kBuilt(reader);
    case CompileResult::Failed:
        return msg::kFailed(reader);
    case CompileResult::NotStarted:
        return msg::kNotStarted(reader);
    case CompileResult::TimedOut:
        return msg::kTimedOut(reader);
    }
    return QString();
}

struct CompileRun::Turn {
    // Following: the same file as an earlier entry, whose turn it shares.
    // Skipped: a project it references did not build.
    enum class State { Waiting, Following, Running, Reading, Done, Skipped };
    State state = State::Waiting;
    QString outputFile;
    ExecutableWatch exe;
    std::unique_ptr<QProcess> process;
    // Declared after the process, which it must not outlive.
    std::unique_ptr<ProcessTree> tree;
    std::unique_ptr<QTimer> limit;
    bool timedOut = false;
    bool stoppedNow = false;
    CompileResult result = CompileResult::Failed;
    QString startTime;
    QString partialNote; // said after the compiler's own lines
    QList<int> followers;
    QStringList shared; // the lines said, kept only when there are followers
};

CompileRun::CompileRun(QStringList projects, QString compilerPath, int jobs, int timeoutSeconds,
                       TempFileService &tempFiles, QObject *parent)
    : QObject(parent)
    , m_projects(std::move(projects))
    , m_compiler(std::move(compilerPath))
    , m_jobs(std::max(1, jobs))
    , m_timeoutSeconds(std::max(0, timeoutSeconds))
    , m_tempFiles(tempFiles)
{
    for (qsizetype i = 0; i < m_projects.size(); ++i)
        m_turns.push_back(std::make_unique<Turn>());
}

CompileRun::~CompileRun()
{
    for (const std::unique_ptr<Turn> &turn : m_turns) {
        if (turn->process && turn->process->state() != QProcess::NotRunning) {
            turn->process->disconnect(this);
            turn->tree->kill();
            turn->process->waitForFinished(1000);
        } else if (turn->state == Turn::State::Running && turn->stoppedNow && turn->tree) {
            turn->tree->kill();
        }
        if (turn->state == Turn::State::Running || turn->state == Turn::State::Reading)
            TempFileService::remove(turn->outputFile);
    }
}

int CompileRun::resultCount(CompileResult result) const
{
    return m_resultCounts[size_t(result)];
}

QStringList CompileRun::projectsInHand() const
{
    QList<int> inHand = m_inHand;
    std::sort(inHand.begin(), inHand.end());
    QStringList names;
    for (int index : std::as_const(inHand))
        names.append(m_projects[index]);
    return names;
}

void CompileRun::start()
{
    if (m_started)
        return;
    m_started = true;
    findSameFiles();
    // Only an order between jobs, or dependents that must wait, need the references.
    if ((m_jobs > 1 || m_dependentsAfter) && m_projects.size() > 1)
        m_dependencies = projectDependencies(m_projects);
    // From the event loop, so that the caller has connected and returned.
    QTimer::singleShot(0, this, [this] {
        startMore();
        finishRunIfDone();
    });
}

void CompileRun::findSameFiles()
{
    std::map<FileIdentity, int> first;
    for (int i = 0; i < count(); ++i) {
        const std::optional<FileIdentity> id = fileIdentity(pathOnDisk(m_projects[i]));
        if (!id)
            continue;
        const auto [at, isNew] = first.try_emplace(*id, i);
        if (isNew)
            continue;
        m_turns[size_t(i)]->state = Turn::State::Following;
        m_turns[size_t(at->second)]->followers.append(i);
    }
}

void CompileRun::say(int index, const QString &line)
{
    Turn &turn = *m_turns[size_t(index)];
    if (!turn.followers.isEmpty())
        turn.shared.append(line);
    emit messageLine(index, line);
}

void CompileRun::setAsidePartial(int index)
{
    Turn &turn = *m_turns[size_t(index)];
    if (const std::optional<QString> partial = turn.exe.setAsidePartial())
        turn.partialNote = msg::partialExecutable(*partial);
}

void CompileRun::sayPartial(int index)
{
    Turn &turn = *m_turns[size_t(index)];
    if (!turn.partialNote.isEmpty())
        say(index, std::exchange(turn.partialNote, QString()));
}

void CompileRun::stopAfterCurrent()
{
    if (m_stopping || m_done)
        return;
    m_stopping = true;
    QTimer::singleShot(0, this, &CompileRun::finishRunIfDone);
}

void CompileRun::stopNow()
{
    if (m_done)
        return;
    m_stopping = true;
    for (auto &m_turn : m_turns) {
        Turn &turn = *m_turn;
        if (turn.state != Turn::State::Running || turn.stoppedNow)
            continue;
        turn.stoppedNow = true;
        if (turn.limit)
            turn.limit->stop();
        if (turn.process && turn.process->state() != QProcess::NotRunning)
            turn.tree->endWithGrace(m_graceMs);
    }
    // Output that is still being read is dropped with its file.
    if (m_reading >= 0) {
        m_reader.reset();
        const int index = std::exchange(m_reading, -1);
        TempFileService::remove(m_turns[size_t(index)]->outputFile);
        sayPartial(index);
        finishTurn(index, m_turns[size_t(index)]->result);
    }
    while (!m_toRead.empty()) {
        const int index = m_toRead.front();
        m_toRead.pop_front();
        TempFileService::remove(m_turns[size_t(index)]->outputFile);
        sayPartial(index);
        finishTurn(index, m_turns[size_t(index)]->result);
    }
    QTimer::singleShot(0, this, &CompileRun::finishRunIfDone);
}

bool CompileRun::ready(int index) const
{
    if (m_dependencies.isEmpty())
        return true;
    for (int dependency : m_dependencies[index]) {
        if (m_turns[size_t(dependency)]->state != Turn::State::Done)
            return false;
    }
    return true;
}

void CompileRun::startMore()
{
    while (!m_stopping && m_running < m_jobs) {
        // Turns before this one have all been started.
        while (m_firstWaiting < count() && m_turns[size_t(m_firstWaiting)]->state != Turn::State::Waiting)
            ++m_firstWaiting;
        if (m_firstWaiting == count())
            return;
        int next = -1;
        for (int i = m_firstWaiting; i < count(); ++i) {
            if (m_turns[size_t(i)]->state == Turn::State::Waiting && ready(i)) {
                next = i;
                break;
            }
        }
        // Projects that reference each other in a circle: the first one in
        // list order goes first rather than none at all.
        if (next < 0 && m_running == 0)
            next = m_firstWaiting;
        if (next < 0)
            return;
        startTurn(next);
    }
}

void CompileRun::startTurn(int index)
{
    Turn &turn = *m_turns[size_t(index)];
    const QString &project = m_projects[index];
    turn.state = Turn::State::Running;
    ++m_running;

    // Names are drawn at random: make sure two running compilers never share one.
    QSet<QString> inUse;
    for (int other : std::as_const(m_inHand))
        inUse.insert(m_turns[size_t(other)]->outputFile);
    m_inHand.append(index);
    do {
        turn.outputFile = m_tempFiles.temporaryFileName(QStringLiteral("cmp"));
    } while (inUse.contains(turn.outputFile));

    const QString projectOnDisk = pathOnDisk(project);
    turn.exe = ExecutableWatch::before(projectOnDisk, m_options.outDir);
    turn.startTime = fullTimeText(turn.exe.startMs() / 1000);
    emit projectStarted(index, project, turn.startTime);

    CommandLine command = compilerCommand(m_compiler, projectOnDisk, turn.outputFile, m_options);
    if (m_adapt) {
        if (const Result adapted = m_adapt(command); !adapted) {
            const QString &reason = adapted.message();
            QTimer::singleShot(0, this, [this, index, reason] { notStarted(index, reason); });
            return;
        }
    }

    turn.process = std::make_unique<QProcess>();
    QProcess &process = *turn.process;
    prepareProcess(process, command);
    turn.tree = std::make_unique<ProcessTree>(process);
    connect(&process, &QProcess::started, this, [this, index] { m_turns[size_t(index)]->tree->started(); });
    connect(&process, &QProcess::finished, this, [this, index](int exitCode, QProcess::ExitStatus status) {
        onProcessEnded(index, status == QProcess::CrashExit, exitCode);
    });
    connect(&process, &QProcess::errorOccurred, this, [this, index](QProcess::ProcessError error) {
        // Other errors (a crash) are followed by finished(); a failed start is not.
        if (error != QProcess::FailedToStart)
            return;
        QTimer::singleShot(0, this, [this, index] { notStarted(index, QString()); });
    });

    if (m_timeoutSeconds > 0) {
        turn.limit = std::make_unique<QTimer>();
        turn.limit->setSingleShot(true);
        connect(turn.limit.get(), &QTimer::timeout, this, [this, index] { onTimeLimit(index); });
        turn.limit->start(std::chrono::seconds(m_timeoutSeconds));
    }
    process.start();
}

void CompileRun::notStarted(int index, const QString &reason)
{
    Turn &turn = *m_turns[size_t(index)];
    if (turn.state != Turn::State::Running)
        return;
    if (turn.limit)
        turn.limit->stop();
    // A compiler that never started leaves no file; that is no error.
    TempFileService::remove(turn.outputFile);
    if (!reason.isEmpty())
        emit cannotStart(index, reason);
    finishTurn(index, CompileResult::NotStarted);
    startMore();
    finishRunIfDone();
}

void CompileRun::onTimeLimit(int index)
{
    Turn &turn = *m_turns[size_t(index)];
    if (turn.state != Turn::State::Running || !turn.process || turn.process->state() == QProcess::NotRunning)
        return;
    turn.timedOut = true;
    turn.tree->endWithGrace(m_graceMs);
}

void CompileRun::onProcessEnded(int index, bool crashed, int exitCode)
{
    Turn &turn = *m_turns[size_t(index)];
    if (turn.state != Turn::State::Running)
        return;
    if (turn.limit)
        turn.limit->stop();
    if (turn.timedOut || turn.stoppedNow) {
        // Children that outlived the compiler and ignored the request to end.
        turn.tree->cancelGrace();
        turn.tree->kill();
    }

    // A compiler ended from outside, or one that crashed, may have left its
    // executable half written.
    if (turn.timedOut || turn.stoppedNow || crashed)
        setAsidePartial(index);

    if (turn.stoppedNow) {
        TempFileService::remove(turn.outputFile);
        turn.result = CompileResult::Failed;
        say(index, msg::kCompilerEnded);
        sayPartial(index);
        finishTurn(index, CompileResult::Failed);
        finishRunIfDone();
        return;
    }

    if (turn.timedOut) {
        turn.result = CompileResult::TimedOut;
    } else {
        const bool built = !crashed && exitCode == 0 && turn.exe.writtenSince();
        turn.result = built ? CompileResult::Built : CompileResult::Failed;
    }
    turn.state = Turn::State::Reading;
    m_toRead.push_back(index);
    if (m_reading < 0)
        QTimer::singleShot(0, this, &CompileRun::readSome);
}

void CompileRun::readSome()
{
    QElapsedTimer slice;
    slice.start();
    while (slice.elapsed() < kReadSliceMs) {
        if (m_reading < 0) {
            if (m_toRead.empty())
                return;
            m_reading = m_toRead.front();
            m_toRead.pop_front();
            m_reader = std::make_unique<CompilerOutputReader>(
                CompilerOutputReader::fromFile(m_turns[size_t(m_reading)]->outputFile));
        }
        QString line;
        if (m_reader->next(line)) {
            say(m_reading, line);
            continue;
        }
        const int index = std::exchange(m_reading, -1);
        m_reader.reset();
        Turn &turn = *m_turns[size_t(index)];
        TempFileService::remove(turn.outputFile);
        if (turn.result == CompileResult::TimedOut)
            say(index, msg::timedOut(m_timeoutSeconds));
        // The executable is not where the project says: the log tells where.
        if (!m_options.outDir.isEmpty())
            say(index, msg::builtInto(m_options.outDir));
        sayPartial(index);
        finishTurn(index, turn.result);
        startMore();
        finishRunIfDone();
    }
    // Window events get their turn before the next slice of lines.
    if (m_reading >= 0 || !m_toRead.empty())
        QTimer::singleShot(0, this, &CompileRun::readSome);
}

void CompileRun::finishTurn(int index, CompileResult result)
{
    Turn &turn = *m_turns[size_t(index)];
    if (turn.state == Turn::State::Done)
        return;
    turn.state = Turn::State::Done;
    turn.result = result;
    turn.limit.reset();
    turn.tree.reset();
    if (turn.process) {
        turn.process->disconnect(this);
        // Deleted later: this may run inside one of the process's own signals.
        turn.process.release()->deleteLater();
    }
    m_inHand.removeOne(index);
    --m_running;
    ++m_finished;
    ++m_resultCounts[size_t(result)];
    if (result != CompileResult::Built)
        ++m_failed;
    emit projectFinished(index, result);
    for (int follower : std::as_const(turn.followers))
        shareTurn(follower, index);
    turn.shared = QStringList();
    if (m_dependentsAfter && result != CompileResult::Built)
        skipDependentsOf(index, index);
}

void CompileRun::skipDependentsOf(int index, int because)
{
    if (m_dependencies.isEmpty())
        return;
    for (int i = 0; i < count(); ++i) {
        Turn &turn = *m_turns[size_t(i)];
        if ((turn.state != Turn::State::Waiting && turn.state != Turn::State::Following)
            || !m_dependencies[i].contains(index))
            continue;
        turn.state = Turn::State::Skipped;
        ++m_skipped;
        emit projectSkipped(i, because);
        // Other names of the same file share its turn, so they go with it.
        for (int follower : std::as_const(turn.followers)) {
            Turn &other = *m_turns[size_t(follower)];
            if (other.state == Turn::State::Following) {
                other.state = Turn::State::Skipped;
                ++m_skipped;
                emit projectSkipped(follower, because);
            }
        }
        skipDependentsOf(i, because);
    }
}

void CompileRun::shareTurn(int index, int primary)
{
    Turn &turn = *m_turns[size_t(index)];
    const Turn &from = *m_turns[size_t(primary)];
    if (turn.state != Turn::State::Following)
        return;
    turn.state = Turn::State::Done;
    turn.result = from.result;
    emit projectStarted(index, m_projects[index], from.startTime);
    for (const QString &line : from.shared)
        emit messageLine(index, line);
    ++m_finished;
    ++m_resultCounts[size_t(turn.result)];
    if (turn.result != CompileResult::Built)
        ++m_failed;
    emit projectFinished(index, turn.result);
    if (m_dependentsAfter && turn.result != CompileResult::Built)
        skipDependentsOf(index, primary);
}

void CompileRun::finishRunIfDone()
{
    if (m_done || !m_started || m_running > 0)
        return;
    const bool allDone = m_finished + m_skipped == count();
    if (!allDone && !m_stopping)
        return;
    m_done = true;
    emit finished(!allDone);
}

} // namespace vbfleet

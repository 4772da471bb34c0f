#include "compile/CompileSession.h"

#include "compile/CompilerCommand.h"
#include "text/Messages.h"

namespace vbfleet {

CompileSession::CompileSession(const CompileSettings &settings, QStringList projects, TempFileService &tempFiles,
                               QObject *parent)
    : QObject(parent)
    , m_run(std::move(projects), settings.compilerPath, settings.jobs, settings.timeoutSeconds, tempFiles)
    , m_wine(settings.wineProgram)
{
    m_log.setFile(settings.logFile);
    m_run.setBuildOptions(settings.build);
    m_run.setBuildDependentsAfter(settings.dependentsAfter);
    m_turns.resize(size_t(m_run.count()));
    for (int i = 0; i < m_run.count(); ++i)
        m_turns[size_t(i)].key = m_run.projects()[i];

    m_run.setCommandAdapter([this](CommandLine &command) { return m_wine.apply(command); });
    connect(&m_run, &CompileRun::projectStarted, this,
            [this](int index, const QString &, const QString &startTime) { onStarted(index, startTime); });
    connect(&m_run, &CompileRun::messageLine, this, [this](int index, const QString &line) {
        CompileTurn &turn = m_turns[size_t(index)];
        turn.messages.append(line);
        ++turn.messageCount;
        emit messageAdded(index, line);
    });
    connect(&m_run, &CompileRun::cannotStart, this, [this](int, const QString &reason) { onCannotStart(reason); });
    connect(&m_run, &CompileRun::projectFinished, this, &CompileSession::onFinished);
    connect(&m_run, &CompileRun::projectSkipped, this, [this](int index, int because) {
        m_turns[size_t(index)].skippedFor = because;
        emit turnSkipped(index, because);
    });
    connect(&m_run, &CompileRun::finished, this, [this](bool stopped) {
        m_finished = true;
        setState(State::Idle);
        emit finished(stopped);
    });
}

void CompileSession::start()
{
    if (m_state != State::Idle || m_finished)
        return;
    setState(m_stopRequested ? State::StoppingNow : State::Running);
    m_run.start();
}

void CompileSession::stopAfterCurrent()
{
    if (m_state != State::Running)
        return;
    m_stopRequested = true;
    setState(State::StoppingAfterCurrent);
    m_run.stopAfterCurrent();
}

void CompileSession::stopNow()
{
    if (m_finished || m_state == State::StoppingNow)
        return;
    m_stopRequested = true;
    if (m_state != State::Idle)
        setState(State::StoppingNow);
    m_run.stopNow();
}

void CompileSession::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void CompileSession::onStarted(int index, const QString &startTime)
{
    m_turns[size_t(index)].startTime = startTime;
    emit turnStarted(index);
}

void CompileSession::onCannotStart(const QString &reason)
{
    // A missing Wine is the same for every project: said once, not per project.
    if (m_reasons.contains(reason))
        return;
    m_reasons.append(reason);
    emit cannotStart(reason);
}

void CompileSession::onFinished(int index, CompileResult result)
{
    CompileTurn &turn = m_turns[size_t(index)];
    turn.result = result;
    emit turnFinished(index);
    writeLog(turn);
    turn.messages = QStringList();
}

void CompileSession::writeLog(const CompileTurn &turn)
{
    // A slice at a time: a compiler that flooded its output must not have
    // its messages held twice more over (log lines, log bytes).
    // One lock over the slices: the project's lines stay together even when
    // another run shares the file.
    constexpr qsizetype kSlice = 4096;
    m_log.beginGroup();
    for (qsizetype first = 0; first < turn.messages.size(); first += kSlice) {
        QStringList lines;
        const qsizetype end = qMin(first + kSlice, turn.messages.size());
        for (qsizetype i = first; i < end; ++i)
            lines.append(compileLogLine(turn.key, turn.messages[i]));
        if (m_log.writeLines(lines) || !m_logFailure.isEmpty())
            continue;
        // Once per run: a full disk would otherwise be reported per project.
        m_logFailure = msg::logNotWritten(m_log.path(), m_log.errorString());
        emit logFailed(m_logFailure);
    }
    m_log.endGroup();
}

} // namespace vbfleet

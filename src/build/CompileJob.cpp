#include "build/CompileJob.h"

#include "build/CompilerOutput.h"
#include "services/TempFileService.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vbfleet {

CompileJob::CompileJob(CommandLine command, QString outputFile, QObject *parent)
    : QObject(parent)
    , m_command(std::move(command))
    , m_outputFile(std::move(outputFile))
{
    prepareProcess(m_process, m_command);
#ifdef Q_OS_UNIX
    // A process group of its own: Ctrl+C at the terminal reaches only us, and
    // we decide whether the compilers in hand may finish.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif

    connect(&m_process, &QProcess::finished, this, [this] { complete(true); });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors (a crash) are followed by finished(); a failed start is not.
        if (error == QProcess::FailedToStart)
            QMetaObject::invokeMethod(
                this, [this] { complete(false); }, Qt::QueuedConnection);
    });
}

CompileJob::~CompileJob()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.disconnect(this);
        m_process.kill();
        m_process.waitForFinished(-1);
        TempFileService::remove(m_outputFile);
    }
}

void CompileJob::start()
{
    m_running = true;
    if (m_command.program.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { complete(false); }, Qt::QueuedConnection);
        return;
    }
    m_process.start();
}

void CompileJob::abort()
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

void CompileJob::complete(bool started)
{
    if (!m_running)
        return;
    m_running = false;
    if (started) {
        CompilerOutputReader reader = CompilerOutputReader::fromFile(m_outputFile);
        QString line;
        while (reader.next(line))
            m_messages.append(line);
    }
    // A compiler that never started or wrote nothing leaves no file; that is
    // no error. Whatever it left there, a folder too, goes.
    TempFileService::remove(m_outputFile);
    emit finished(started);
}

} // namespace vbfleet

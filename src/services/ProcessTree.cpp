#include "services/ProcessTree.h"

namespace vbfleet {

ProcessTree::ProcessTree(QProcess &process)
    : m_process(&process)
{
    prepare();
}

ProcessTree::~ProcessTree() = default;

void ProcessTree::started()
{
    if (!m_process)
        return;
    m_pid = m_process->processId();
    attach();
}

void ProcessTree::askToEnd()
{
    end(false);
}

void ProcessTree::kill()
{
    end(true);
}

void ProcessTree::endWithGrace(int graceMs)
{
    askToEnd();
    m_grace = std::make_unique<QTimer>();
    m_grace->setSingleShot(true);
    QObject::connect(m_grace.get(), &QTimer::timeout, m_grace.get(), [this] { kill(); });
    m_grace->start(graceMs);
}

void ProcessTree::cancelGrace()
{
    if (m_grace)
        m_grace->stop();
}

void ProcessTree::end(bool kill)
{
    if (signalTree(kill))
        return;
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    if (kill)
        m_process->kill();
    else
        m_process->terminate();
}

} // namespace vbfleet

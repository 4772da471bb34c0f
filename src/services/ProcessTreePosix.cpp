// The POSIX half of ProcessTree: a process group led by the program.
#include "services/ProcessTree.h"

#include <csignal>
#include <unistd.h>

namespace vbfleet {

void ProcessTree::prepare()
{
    // A process group of its own: a Ctrl+C at the terminal reaches only us,
    // and the program's whole tree can be ended at once.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
}

void ProcessTree::attach()
{
}

bool ProcessTree::signalTree(bool kill)
{
    // The group outlives its leader while one of its members lives, and its
    // number is not given to another process meanwhile.
    if (m_pid <= 0)
        return false;
    ::kill(-pid_t(m_pid), kill ? SIGKILL : SIGTERM);
    return true;
}

} // namespace vbfleet

// The Windows half of ProcessTree: a job object that holds the program.
#include "services/ProcessTree.h"

#include <windows.h>

namespace vbfleet {

void ProcessTree::prepare()
{
}

void ProcessTree::attach()
{
    // Processes the program starts from now on belong to its job too; when
    // the job cannot be made, only the program itself is ended.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return;
    m_job = std::shared_ptr<void>(job, &CloseHandle);
    HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(m_pid));
    if (!process || !AssignProcessToJobObject(job, process))
        m_job.reset();
    if (process)
        CloseHandle(process);
}

bool ProcessTree::signalTree(bool kill)
{
    // A job has no polite request to end: asking goes to the program alone.
    if (!kill || !m_job)
        return false;
    TerminateJobObject(m_job.get(), 1);
    return true;
}

} // namespace vbfleet

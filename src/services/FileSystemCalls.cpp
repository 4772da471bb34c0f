#include "services/FileSystemCalls.h"

#include <atomic>

namespace vbfleet {

namespace {
std::atomic<FileSystemCallObserver> g_observer {nullptr};
}

void setFileSystemCallObserver(FileSystemCallObserver observer)
{
    g_observer.store(observer, std::memory_order_release);
}

void noteFileSystemCall(FileSystemCall call)
{
    if (const FileSystemCallObserver observer = g_observer.load(std::memory_order_acquire))
        observer(call);
}

} // namespace vbfleet

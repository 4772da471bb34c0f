#include "services/FileSystemCalls.h"

#include <atomic>

namespace vbfleet {

namespace {
std::atomic<FileSystemCallObserver> g_observer {nullptr};
std::atomic<int> g_failures[4] {};
} // namespace

void setFileSystemCallObserver(FileSystemCallObserver observer)
{
    g_observer.store(observer, std::memory_order_release);
}

void noteFileSystemCall(FileSystemCall call)
{
    if (const FileSystemCallObserver observer = g_observer.load(std::memory_order_acquire))
        observer(call);
}

void failFileSystemCalls(FileSystemCall call, int error)
{
    g_failures[int(call)].store(error, std::memory_order_release);
}

int fileSystemCallFailure(FileSystemCall call)
{
    return g_failures[int(call)].load(std::memory_order_acquire);
}

} // namespace vbfleet

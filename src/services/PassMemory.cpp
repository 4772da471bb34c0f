#include "services/PassMemory.h"

#include "services/OptionalLock.h"

#include <atomic>
#include <new>

namespace vbfleet {

ChunkPool &ChunkPool::instance()
{
    static ChunkPool pool;
    return pool;
}

ChunkPool::~ChunkPool()
{
    for (void *chunk : m_free)
        ::operator delete(chunk);
}

void *ChunkPool::take()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_free.empty()) {
            void *chunk = m_free.back();
            m_free.pop_back();
            return chunk;
        }
    }
    return ::operator new(kChunk);
}

void ChunkPool::give(void *chunk)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_free.size() < kKept) {
            m_free.push_back(chunk);
            return;
        }
    }
    ::operator delete(chunk);
}

PassMemory::~PassMemory()
{
    for (Arena &arena : m_arenas) {
        for (void *chunk : arena.chunks)
            ChunkPool::instance().give(chunk);
        for (void *block : arena.large)
            ::operator delete(block);
    }
}

namespace {
// The arena of the calling thread: threads take them in turn.
size_t arenaOfThread(size_t count)
{
    static std::atomic<size_t> next {0};
    thread_local const size_t mine = next.fetch_add(1, std::memory_order_relaxed);
    return mine % count;
}
} // namespace

void *PassMemory::do_allocate(size_t bytes, size_t alignment)
{
    Arena &arena = m_arenas[m_threads ? arenaOfThread(kArenas) : 0];
    OptionalLock lock(arena.mutex, m_threads);
    if (bytes > ChunkPool::kChunk / 8) {
        void *block = ::operator new(bytes);
        arena.large.push_back(block);
        return block;
    }
    size_t at = (arena.used + alignment - 1) & ~(alignment - 1);
    if (arena.chunks.empty() || at + bytes > ChunkPool::kChunk) {
        arena.chunks.push_back(ChunkPool::instance().take());
        at = 0;
    }
    arena.used = at + bytes;
    return static_cast<char *>(arena.chunks.back()) + at;
}

} // namespace vbfleet

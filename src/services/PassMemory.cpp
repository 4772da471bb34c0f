#include "services/PassMemory.h"

#include "services/OptionalLock.h"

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
    for (void *chunk : m_chunks)
        ChunkPool::instance().give(chunk);
    for (void *block : m_large)
        ::operator delete(block);
}

void *PassMemory::do_allocate(size_t bytes, size_t alignment)
{
    OptionalLock lock(m_mutex, m_threads);
    if (bytes > ChunkPool::kChunk / 8) {
        void *block = ::operator new(bytes);
        m_large.push_back(block);
        return block;
    }
    size_t at = (m_used + alignment - 1) & ~(alignment - 1);
    if (m_chunks.empty() || at + bytes > ChunkPool::kChunk) {
        m_chunks.push_back(ChunkPool::instance().take());
        at = 0;
    }
    m_used = at + bytes;
    return static_cast<char *>(m_chunks.back()) + at;
}

} // namespace vbfleet

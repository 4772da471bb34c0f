#include "services/PassMemory.h"

#include "services/OptionalLock.h"

#include <atomic>
#include <cstddef>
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
    for (void *chunk : m_slabs)
        ChunkPool::instance().give(chunk);
    for (void *block : m_large)
        ::operator delete(block);
}

namespace {
std::atomic<unsigned long long> g_passes {0};
} // namespace

PassMemory::PassMemory(bool threads)
    : m_threads(threads)
    , m_id(g_passes.fetch_add(1, std::memory_order_relaxed) + 1)
{
}

void *PassMemory::do_allocate(size_t bytes, size_t alignment)
{
    if (!m_threads || bytes > kSlab / 8 || alignment > alignof(std::max_align_t))
        return allocateLocked(bytes, alignment);
    struct Slab {
        unsigned long long owner = 0;
        char *at = nullptr;
        size_t left = 0;
    };
    thread_local Slab slab;
    if (slab.owner == m_id) {
        const size_t pad = (alignment - reinterpret_cast<uintptr_t>(slab.at) % alignment) % alignment;
        if (pad + bytes <= slab.left) {
            char *piece = slab.at + pad;
            slab.at = piece + bytes;
            slab.left -= pad + bytes;
            return piece;
        }
    }
    slab.at = static_cast<char *>(takeSlab());
    slab.left = kSlab - bytes;
    slab.owner = m_id;
    char *piece = slab.at;
    slab.at += bytes;
    return piece;
}

void *PassMemory::takeSlab()
{
    void *chunk = ChunkPool::instance().take();
    const std::lock_guard lock(m_mutex);
    m_slabs.push_back(chunk);
    return chunk;
}

void *PassMemory::allocateLocked(size_t bytes, size_t alignment)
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

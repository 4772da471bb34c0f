#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <vector>

namespace vbfleet {

// Chunks for the memory of passes, kept from one pass for the next: a
// refresh evaluates in blocks, one pass each, and fresh pages for every
// block cost more than the work done in them.
class ChunkPool {
public:
    static constexpr size_t kChunk = 64 * 1024;
    static ChunkPool &instance();
    ~ChunkPool();

    void *take();
    void give(void *chunk);

private:
    ChunkPool() = default;

    static constexpr size_t kKept = 256; // 16 MB: what a block of a few thousand projects uses
    std::mutex m_mutex;
    std::vector<void *> m_free;
};

// The memory of a pass: handed out in turn, given back at once. A pass makes
// tens of thousands of small tables and strings. With threads, each thread
// takes a slab under a lock and hands out its small pieces without one: the
// threads of a pass would otherwise meet at the lock with every name.
class PassMemory : public std::pmr::memory_resource {
public:
    explicit PassMemory(bool threads);
    ~PassMemory() override;
    PassMemory(const PassMemory &) = delete;
    PassMemory &operator=(const PassMemory &) = delete;

private:
    void *do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void *, size_t, size_t) override { }
    bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override { return this == &other; }

    void *allocateLocked(size_t bytes, size_t alignment);
    void *takeSlab();

    // A whole chunk: a project's folder listing and name table come to a few
    // kilobytes, and each trip to the lock for them made the threads wait.
    static constexpr size_t kSlab = ChunkPool::kChunk;
    const bool m_threads;
    const unsigned long long m_id; // tells a thread's slab of this pass from one of an earlier pass
    std::mutex m_mutex;
    std::vector<void *> m_chunks;
    std::vector<void *> m_slabs; // whole chunks handed to threads
    size_t m_used = 0; // in the last chunk
    std::vector<void *> m_large;
};

} // namespace vbfleet

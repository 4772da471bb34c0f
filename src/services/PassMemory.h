#pragma once

#include <cstddef>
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
// tens of thousands of small tables and strings. With threads it is handed
// out under a lock.
class PassMemory : public std::pmr::memory_resource {
public:
    explicit PassMemory(bool threads)
        : m_threads(threads)
    {
    }
    ~PassMemory() override;
    PassMemory(const PassMemory &) = delete;
    PassMemory &operator=(const PassMemory &) = delete;

private:
    void *do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void *, size_t, size_t) override { }
    bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override { return this == &other; }

    const bool m_threads;
    // Each thread hands out from one of several arenas, so that threads
    // seldom wait for each other's allocations.
    struct alignas(64) Arena {
        std::mutex mutex;
        std::vector<void *> chunks;
        size_t used = 0; // in the last chunk
        std::vector<void *> large;
    };
    static constexpr size_t kArenas = 16;
    Arena m_arenas[kArenas];
};

} // namespace vbfleet

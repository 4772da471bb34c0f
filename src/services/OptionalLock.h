#pragma once

#include <mutex>

namespace vbfleet {

// Takes a mutex only where a cache is shared between threads: an
// uncontended lock still costs a few percent of a one-thread pass.
class OptionalLock {
public:
    OptionalLock(std::mutex &mutex, bool take)
        : m_mutex(take ? &mutex : nullptr)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~OptionalLock()
    {
        if (m_mutex)
            m_mutex->unlock();
    }
    OptionalLock(const OptionalLock &) = delete;
    OptionalLock &operator=(const OptionalLock &) = delete;

private:
    std::mutex *m_mutex;
};

} // namespace vbfleet

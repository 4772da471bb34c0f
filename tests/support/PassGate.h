#pragma once

// Slows or holds the file-system calls of an evaluation pass through the
// seam that the program leaves for tests: a share that answers late, or one
// that stops answering until the test lets it go on.
#include "services/FileSystemCalls.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class PassGate {
public:
    PassGate()
    {
        state().open = true;
        state().delayMs = 0;
        vbfleet::setFileSystemCallObserver(&observe);
    }
    ~PassGate()
    {
        open();
        vbfleet::setFileSystemCallObserver(nullptr);
    }
    PassGate(const PassGate &) = delete;
    PassGate &operator=(const PassGate &) = delete;

    // Each call waits this long before it is made.
    void setDelay(int ms) { state().delayMs = ms; }
    // Calls wait at the gate from now on until open().
    void close()
    {
        const std::lock_guard lock(state().mutex);
        state().open = false;
    }
    void open()
    {
        {
            const std::lock_guard lock(state().mutex);
            state().open = true;
        }
        state().changed.notify_all();
    }
    // Calls waiting at the gate now.
    int held() const { return state().held.load(); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
        std::atomic<int> delayMs {0};
        std::atomic<int> held {0};
    };
    static State &state()
    {
        static State s;
        return s;
    }
    static void observe(vbfleet::FileSystemCall)
    {
        State &s = state();
        if (const int ms = s.delayMs.load(); ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        std::unique_lock lock(s.mutex);
        if (s.open)
            return;
        ++s.held;
        s.changed.wait(lock, [&s] { return s.open; });
        --s.held;
    }
};

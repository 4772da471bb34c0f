#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
class QSocketNotifier;
#endif

namespace vbfleet {

// Counts Ctrl+C presses and reports each one from the event loop, where it
// is safe to act on it.
class InterruptWatcher {
public:
    InterruptWatcher();
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher &) = delete;
    InterruptWatcher &operator=(const InterruptWatcher &) = delete;

    int count() const { return m_count; }
    void setHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }

private:
    void notify();

    int m_count = 0;
    std::function<void(int)> m_handler;
#ifdef Q_OS_WIN
    static BOOL WINAPI onControl(DWORD type);
    static InterruptWatcher *s_instance;
#else
    static void onSignal(int);
    static int s_pipe[2];
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous = {};
#endif
};

} // namespace vbfleet

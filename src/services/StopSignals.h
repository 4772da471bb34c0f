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

// Catches the requests to end the program that come from outside — Ctrl+C,
// SIGTERM, SIGHUP (a closed terminal), and on Windows the console's close,
// log-off and shut-down events — and reports each one from the event loop,
// where it is safe to act on it: ending the compilers, removing their
// temporary files, saying what was done. One object per process.
class StopSignals {
public:
    enum class Kind { Interrupt, Terminate, HangUp };

    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // How many have arrived, and the last one.
    int count() const { return m_count; }
    Kind last() const { return m_last; }
    // The exit status a shell gives a program that such a signal ended:
    // 128 and the signal's number (130 for Ctrl+C). 0 before any arrived.
    int exitStatus() const;

    // Called from the event loop with the count so far and the kind.
    void setHandler(std::function<void(int, Kind)> handler) { m_handler = std::move(handler); }

private:
    void notify(Kind kind);

    int m_count = 0;
    Kind m_last = Kind::Interrupt;
    std::function<void(int, Kind)> m_handler;
#ifdef Q_OS_WIN
    static BOOL WINAPI onControl(DWORD type);
    static StopSignals *s_instance;
#else
    static void onSignal(int signal);
    static int s_pipe[2];
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[3] = {};
#endif
};

} // namespace vbfleet

/*
 * Turns stop requests that arrive at arbitrary moments into calls of notify from the event loop,
 * which counts them, remembers the last kind and calls the handler. On Windows a console callback
 * queues a call on the application object; elsewhere a signal handler writes a byte to a pipe
 * watched by a QSocketNotifier. Both callbacks reach the object through static members, so two
 * objects must not exist at once.
 */
#include "services/StopSignals.h"

#include <QCoreApplication>
#include <QObject>

#ifndef Q_OS_WIN
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vbfleet {

namespace {
#ifndef Q_OS_WIN
constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
#endif
} // namespace

int StopSignals::exitStatus() const
{
    if (m_count == 0)
        return 0;
    switch (m_last) {
    case Kind::Interrupt:
        return 128 + 2;
    case Kind::Terminate:
        return 128 + 15;
    case Kind::HangUp:
        return 128 + 1;
    }
    return 1;
}

#ifdef Q_OS_WIN

StopSignals *StopSignals::s_instance = nullptr;

// Runs on a thread of its own: hand the event over to the main thread.
BOOL WINAPI StopSignals::onControl(DWORD type)
{
    Kind kind = Kind::Interrupt;
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        kind = Kind::Interrupt;
        break;
    case CTRL_CLOSE_EVENT:
        kind = Kind::HangUp;
        break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        kind = Kind::Terminate;
        break;
    default:
        return FALSE;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [kind] {
            // The queued call may run after the destructor has cleared s_instance; the event is
            // then dropped.
            if (s_instance)
                s_instance->notify(kind);
        },
        Qt::QueuedConnection);
    return TRUE;
}

StopSignals::StopSignals()
{
    s_instance = this;
    SetConsoleCtrlHandler(&StopSignals::onControl, TRUE);
}

StopSignals::~StopSignals()
{
    SetConsoleCtrlHandler(&StopSignals::onControl, FALSE);
    s_instance = nullptr;
}

#else

int StopSignals::s_pipe[2] = {-1, -1};

// Only write() is safe in a signal handler: the byte, the signal's number,
// wakes the event loop.
void StopSignals::onSignal(int signal)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

StopSignals::StopSignals()
{
    if (::pipe(s_pipe) != 0) {
        // -1 tells the destructor that no handlers were installed and there is nothing to restore
        // or close.
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    // Non-blocking ends keep the signal handler from stalling on a full pipe and let the read loop
    // below stop once the pipe is empty.
    for (const int fd : s_pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        char bytes[16];
        ssize_t n;
        while ((n = ::read(s_pipe[0], bytes, sizeof bytes)) > 0) {
            // Each byte is reported separately: two SIGINTs fetched by one read give the handler
            // counts 1 and 2.
            for (ssize_t i = 0; i < n; ++i)
                notify(bytes[i] == SIGTERM ? Kind::Terminate : bytes[i] == SIGHUP ? Kind::HangUp : Kind::Interrupt);
        }
    });

    // The handlers go in last, when the pipe they write to is ready.
    struct sigaction action = {};
    action.sa_handler = &StopSignals::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &m_previous[i]);
}

StopSignals::~StopSignals()
{
    if (s_pipe[0] < 0)
        return;
    // The previous handlers return before the pipe closes, or a late signal would write to a
    // closed or reused descriptor.
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &m_previous[i], nullptr);
    m_notifier.reset();
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

#endif

void StopSignals::notify(Kind kind)
{
    ++m_count;
    m_last = kind;
    if (m_handler)
        m_handler(m_count, kind);
}

} // namespace vbfleet

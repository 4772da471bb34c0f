#include "cli/InterruptWatcher.h"

#include <QCoreApplication>
#include <QObject>

#ifndef Q_OS_WIN
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vbfleet {

#ifdef Q_OS_WIN

InterruptWatcher *InterruptWatcher::s_instance = nullptr;

// Runs on a thread of its own: hand the press over to the main thread.
BOOL WINAPI InterruptWatcher::onControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (s_instance)
                s_instance->notify();
        },
        Qt::QueuedConnection);
    return TRUE;
}

InterruptWatcher::InterruptWatcher()
{
    s_instance = this;
    SetConsoleCtrlHandler(&InterruptWatcher::onControl, TRUE);
}

InterruptWatcher::~InterruptWatcher()
{
    SetConsoleCtrlHandler(&InterruptWatcher::onControl, FALSE);
    s_instance = nullptr;
}

#else

int InterruptWatcher::s_pipe[2] = {-1, -1};

// Only write() is safe in a signal handler: the byte wakes the event loop.
void InterruptWatcher::onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

InterruptWatcher::InterruptWatcher()
{
    if (::pipe(s_pipe) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    for (const int fd : s_pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        char bytes[16];
        ssize_t n;
        while ((n = ::read(s_pipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i)
                notify();
        }
    });

    struct sigaction action = {};
    action.sa_handler = &InterruptWatcher::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_previous);
}

InterruptWatcher::~InterruptWatcher()
{
    if (s_pipe[0] < 0)
        return;
    ::sigaction(SIGINT, &m_previous, nullptr);
    m_notifier.reset();
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

#endif

void InterruptWatcher::notify()
{
    ++m_count;
    if (m_handler)
        m_handler(m_count);
}

} // namespace vbfleet

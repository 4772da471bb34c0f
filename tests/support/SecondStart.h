#pragma once

#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QString>

#include <atomic>
#include <thread>

// What a second start does, on a thread of its own as if in another
// process, while this one's event loop serves it: on Windows a named pipe
// waits for the server to take the request. True when the earlier instance
// took the request.
inline bool startsAsSecond(const QString &name, const QString &listPath = QString())
{
    std::atomic<int> result {-1};
    std::thread second([&] {
        vbfleet::SingleInstance instance(name);
        result = instance.earlierInstanceRunning()
            && instance.activateEarlierInstance(QStringLiteral("VB Fleet"), listPath);
    });
    const QDeadlineTimer deadline(20000);
    while (result.load() < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    return result.load() == 1;
}

#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QSysInfo>
#include <QThread>

#include <cstdio>

namespace vbfleet::bench {

// A field of /proc/self/status in MB ("VmHWM" is the peak resident set),
// or -1 where there is no such file.
inline double procStatusMB(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

inline double peakMB()
{
    return procStatusMB("VmHWM");
}

// Starts the peak over from the current resident set (Linux: writing 5 to
// clear_refs), so that what came before, such as writing a tree, does not count.
inline bool resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}
inline double residentMB()
{
    return procStatusMB("VmRSS");
}

inline double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

inline void printMachine(const char *bench)
{
    std::printf("# %s on %s, %d hardware threads, Qt %s\n", bench, qPrintable(QSysInfo::prettyProductName()),
                QThread::idealThreadCount(), qVersion());
    std::fflush(stdout);
}

inline const char *verdict(bool ok)
{
    return ok ? "ok" : "MISS";
}

} // namespace vbfleet::bench

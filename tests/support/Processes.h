#pragma once

// The processes whose command line mentions text: the stand-in compilers of
// one fixture, whose project paths lie in its folder. Reads /proc, so it
// finds nothing where there is none.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

inline QList<qint64> processesMentioning(const QString &text)
{
    QList<qint64> pids;
    const QByteArray needle = QFile::encodeName(text);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            pids << pid;
    }
    return pids;
}

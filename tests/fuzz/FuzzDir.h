#pragma once

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

// A scratch folder for files that a target writes for every input: in memory
// (/dev/shm) where there is one, since truncating a file on a disk costs more
// than the whole rest of an input.
inline QTemporaryDir *fuzzScratchDir()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return new QTemporaryDir(QStringLiteral("/dev/shm/vbfleet-fuzz-XXXXXX"));
    return new QTemporaryDir;
}

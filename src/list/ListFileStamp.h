#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vbfleet {

// What a list file held when it was read or written: its size, its time and
// a hash of its bytes. A later look tells whether someone else changed it.
struct ListFileStamp {
    qint64 size = 0;
    QDateTime modified;
    // Only ever compared within one run, so Qt's fast seeded hash will do:
    // this is a check against another writer, not against a forger.
    size_t hash = 0;

    // The stamp of these bytes, which path holds now.
    static ListFileStamp of(const QString &path, QByteArrayView bytes);
    // The file as it is now; nothing when it is not there or cannot be read.
    static std::optional<ListFileStamp> read(const QString &path);

    // The same bytes: a file that was only touched has not changed.
    bool sameContent(const ListFileStamp &other) const { return size == other.size && hash == other.hash; }
};

} // namespace vbfleet

#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include <QHash>

namespace vbfleet {

// What one evaluation pass (a refresh, a list load, a status run) learns
// from the file system, shared by all projects of the pass and by all
// threads that evaluate them: each distinct path is looked up once, each
// folder listed at most once.
//
// Project files are written on Windows, which finds files without regard to
// letter case. Where the file system tells case apart, a path that does not
// exist as written is resolved component by component, each matched without
// regard to case (Unicode case folding) against its folder's entries: an
// exact match wins, and of several others the first in code-point order.
//
// Paths are taken as Windows takes them: "." and ".." are removed from the
// text before any lookup.
class FileSystemCache {
public:
    struct File {
        bool found = false; // a regular file
        qint64 time = 0; // last write, seconds since the epoch
        QString path; // as the file system spells it; empty when not found
    };

    // expectedPaths: how many distinct paths the pass will likely ask for.
    explicit FileSystemCache(int expectedPaths = 0);
    ~FileSystemCache();
    FileSystemCache(const FileSystemCache &) = delete;
    FileSystemCache &operator=(const FileSystemCache &) = delete;

    // A regular file at path, or not found (folders, devices, no usable path).
    File file(const QString &path) { return file(path, 0); }
    // The same, when the first cleanPrefix characters of path are known to be
    // an absolute folder free of ".", ".." and doubled separators, and its
    // separator (see cleanPrefixOf): only the rest is checked.
    File file(const QString &path, qsizetype cleanPrefix);
    // What file() may be told of paths made of folder, a separator and a
    // relative name; 0 when folder is not such a folder.
    static qsizetype cleanPrefixOf(const QString &folder);
    std::optional<qint64> fileTime(const QString &path)
    {
        const File f = file(path);
        return f.found ? std::optional<qint64>(f.time) : std::nullopt;
    }

    // Tells the cache that a folder exists as written (the folder of a
    // project file that was just found), which spares a lookup.
    void noteFolder(const QString &path);

    // Calls into the file system so far; for tests and benchmarks.
    int statCalls() const { return m_stats.load(std::memory_order_relaxed); }
    int folderListings() const { return m_listings.load(std::memory_order_relaxed); }

    struct Listing;

private:
public:
    // A path with its hash, worked out once: a lookup picks a shard and
    // searches its table with the same hash.
    struct Key {
        QString text;
        size_t hash;
        explicit Key(const QString &path)
            : text(path)
            , hash(hashOf(path))
        {
        }
        // A pass hashes every path it meets; eight bytes at a time costs a
        // third of the general string hash. Seeded per process as Qt's is.
        static size_t hashOf(const QString &path);
        bool operator==(const Key &other) const { return hash == other.hash && text == other.text; }
        friend size_t qHash(const Key &key, size_t seed = 0) { return key.hash ^ seed; }
    };

private:
    template<typename V> struct Shard {
        std::mutex mutex;
        QHash<Key, V> map;
    };
    template<typename V> using Shards = std::array<Shard<V>, 32>;

    struct Folder {
        std::optional<QString> path; // as the file system spells it; nothing when there is none
        const Listing *listing = nullptr; // its entries, once they were needed
    };

    File lookUp(const QString &path);
    // written: the whole path as asked for, used as it is when name is found
    // exactly in folder; empty when folder is not the folder written.
    File fromListing(const Listing &entries, const QString &folder, QStringView name,
                     const QString &written = QString());
    Folder folder(const QString &path);
    bool knownFolder(const QString &path, Folder &out);
    Folder lookUpFolder(const QString &path);
    const Listing *listing(const QString &writtenFolder, const QString &diskFolder);

    Shards<File> m_files;
    Shards<Folder> m_folders; // keyed by the folder as written
    Shards<std::shared_ptr<const Listing>> m_listingsOf; // keyed by the folder on disk; owns the listings
    std::atomic<int> m_stats {0};
    std::atomic<int> m_listings {0};
};

} // namespace vbfleet

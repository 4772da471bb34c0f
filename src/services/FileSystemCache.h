#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QStringView>

namespace vbfleet {

class FolderListing;
struct NameBytes;
struct NameEntry;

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
    // What a scan needs of most files: whether one is there, and its time.
    struct Stamp {
        bool found = false;
        qint64 time = 0;
    };

    enum class Sharing {
        Threads, // the threads of a pass may look up at the same time
        OneThread, // one thread at a time, and no lock is taken
    };
    explicit FileSystemCache(Sharing sharing = Sharing::Threads);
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

    // Drops one of parts shares of the folders and names the pass learnt,
    // so that its threads end it together instead of one thread alone: each
    // part once, from one thread, after no thread asks any more. The rest
    // goes with the object.
    void dropFolders(int part, int parts);

    // Calls into the file system so far; for tests and benchmarks.
    int statCalls() const { return m_stats.load(std::memory_order_relaxed); }
    int folderListings() const { return m_listings.load(std::memory_order_relaxed); }

    // The pass's folders and their names, as each platform keeps them.
    struct Node;
    struct State;

    // The names of one folder, as one project's evaluation asks for them:
    // the folder's place in the cache is found once, and where the system
    // allows, its files are looked up through an open handle of the folder
    // instead of their whole paths. The answers are those of file().
    class InFolder {
    public:
        InFolder(FileSystemCache &cache, const QString &folder);
        ~InFolder();
        InFolder(const InFolder &) = delete;
        InFolder &operator=(const InFolder &) = delete;

        const QString &folder() const { return m_folder; }
        // As FileSystemCache::noteFolder for this folder.
        void noteFolder();
        // Whether name is a plain name that stamp() and file() take: no
        // separator, no NUL, not "." or "..", in a folder that is an
        // absolute path.
        bool takes(QStringView name) const;
        // Whether plain names are taken at all: the folder is such a folder.
        bool takesPlainNames() const { return m_node != nullptr; }
        // Whether path is a file in a folder that an InFolder can take.
        static bool takesPath(const QString &path);
        // The errno of a folder that is there but could not be opened or
        // listed (no permission, a share that went away); 0 otherwise, and
        // for a folder that is not there.
        int folderError() const { return m_error; }

        // name: one that takes() takes.
        Stamp stamp(QStringView name);
        // name: any; one that takes() does not take is looked up by its path.
        File file(QStringView name);
        // The file's bytes, or nothing when it is not there, is larger than
        // maxBytes or cannot be read; file tells which. Opening the file
        // stands in for looking it up.
        std::optional<QByteArray> read(QStringView name, qint64 maxBytes, File &file);
        // Whether the folder is there but could not be listed (no permission,
        // a share that went away), as far as this pass has tried: its names
        // were then looked up by their paths.
        bool unreadable() const { return m_unreadable; }

    private:
        friend class FileSystemCache;
        int handle();
        // Opens and lists the folder, once: its listing then answers for
        // the names in it.
        void list();

        FileSystemCache &m_cache;
        QString m_folder;
        Node *m_node = nullptr;
        int m_handle = -1;
        bool m_opened = false;
        bool m_listed = false;
        bool m_listTried = false;
        bool m_unreadable = false; // there, but neither opened nor listed: its names are not asked for
        int m_error = 0;
    };

private:
    Node *nodeOf(QStringView folder);
    Node *knownNode(QStringView folder);
    bool listedAsAbsent(const Node &node);
    NameEntry entryOf(Node &node, QStringView name, InFolder *in);
    NameEntry resolve(Node &node, QStringView name, const NameBytes &bytes, InFolder *in, bool missingAsWritten);
    NameEntry fromListing(const FolderListing &entries, Node &node, const QString &diskFolder, QStringView name,
                          const NameBytes &bytes, InFolder *in, bool exactAsWritten);
    struct FolderState;
    FolderState folderOf(Node &node);
    FolderState lookUpFolder(Node &node);
    const FolderListing *listing(Node &node, const QString &diskFolder, InFolder *in, int *error = nullptr);
    int heldHandle(Node &node);
    static File fileOf(const Node &node, QStringView name, const NameEntry &entry);

    std::unique_ptr<State> m_state;
    std::atomic<int> m_stats {0};
    std::atomic<int> m_listings {0};
};

} // namespace vbfleet

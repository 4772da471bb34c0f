#include "services/FileSystemCache.h"

#include "services/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#ifdef Q_OS_WIN
#include <QHash>
#else
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory_resource>
#include <unordered_map>
#endif

namespace vbfleet {

namespace {

#ifndef Q_OS_WIN
enum class PathShape { Clean, NeedsCleaning, Unusable };

// "//", "/./", "/../", or a final "/." or "/.." need cleaning; a NUL makes
// the path unusable. One pass: this runs for every value of every project.
PathShape shapeOf(const QString &path, qsizetype from = 0)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(path.constData());
    const qsizetype size = path.size();
    bool clean = true;
    for (qsizetype i = from; i < size; ++i) {
        const char16_t c = p[i];
        if (c > u'/')
            continue;
        if (c == 0)
            return PathShape::Unusable;
        if (c != u'/' || !clean || i + 1 >= size)
            continue;
        if (p[i + 1] == u'/') {
            clean = false;
        } else if (p[i + 1] == u'.') {
            qsizetype j = i + 2;
            if (j < size && p[j] == u'.')
                ++j;
            if (j >= size || p[j] == u'/')
                clean = false;
        }
    }
    return clean ? PathShape::Clean : PathShape::NeedsCleaning;
}

bool needsCleaning(const QString &path)
{
    return shapeOf(path) != PathShape::Clean;
}

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}
#endif

} // namespace

namespace {
// Unicode simple case folding over the bytes of a name; names of plain ASCII
// (nearly all of them) fold without decoding.
[[maybe_unused]] QByteArray folded(const QByteArray &raw)
{
    QByteArray out = raw;
    for (char &c : out) {
        if (uchar(c) >= 0x80)
            return QString::fromUtf8(raw).toCaseFolded().toUtf8();
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}
} // namespace

#ifndef Q_OS_WIN
namespace {
// Whether another name could match this one without regard to case: not
// when it holds only ASCII digits and punctuation.
bool hasCaseVariants(QStringView name)
{
    for (QChar c : name) {
        if (c.unicode() >= 0x80 || uint((c.unicode() | 0x20) - 'a') < 26u)
            return true;
    }
    return false;
}
} // namespace

struct FileSystemCache::Listing {
    // One block of text for the whole folder: a refresh lists a folder per
    // project, and thousands of small strings cost more than the listing.
    struct Name {
        quint32 folded, foldedSize; // in text
        quint32 name, nameSize; // as the file system gives it
        bool isFolder; // known from the listing; false may also mean "not known"
    };
    // memory: the pass's, which is given back all at once.
    explicit Listing(std::pmr::memory_resource *memory)
        : text(memory)
        , names(memory)
        , table(memory)
    {
    }
    std::pmr::string text;
    std::pmr::vector<Name> names; // in the order of the listing

    std::string_view foldedOf(const Name &n) const { return std::string_view(text).substr(n.folded, n.foldedSize); }
    std::string_view nameOf(const Name &n) const { return std::string_view(text).substr(n.name, n.nameSize); }

    // An entry as the system lists it: "." and ".." are no names.
    void addEntry(const char *raw, bool isFolder)
    {
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            return;
        add(raw, isFolder);
    }
    void add(std::string_view name, bool isFolder)
    {
        Name n {quint32(text.size()), 0, 0, quint32(name.size()), isFolder};
        // Folded and as given, side by side, written in place.
        const size_t size = name.size();
        text.resize(n.folded + 2 * size);
        char *out = text.data() + n.folded;
        bool ascii = true;
        for (size_t i = 0; i < size; ++i) {
            const char c = name[i];
            if (uchar(c) >= 0x80) {
                ascii = false;
                break;
            }
            out[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        }
        if (ascii) {
            std::memcpy(out + size, name.data(), size);
            n.foldedSize = quint32(size);
            n.name = quint32(n.folded + size);
            names.push_back(n);
            return;
        }
        {
            text.resize(n.folded);
            const QByteArray f = folded(QByteArray(name.data(), qsizetype(name.size())));
            text.append(f.constData(), size_t(f.size()));
        }
        n.foldedSize = quint32(text.size() - n.folded);
        n.name = quint32(text.size());
        text.append(name);
        names.push_back(n);
    }
    // A folder of a few names is searched from end to end; a larger one
    // through a table by folded name, which costs less to build than
    // sorting. A project's folder of a few dozen names is asked for each of
    // them, so the table pays from a dozen names on.
    static constexpr size_t kUnindexedNames = 12;
    std::pmr::vector<quint32> table; // index into names + 1; 0 is free. Open addressing, linear probing.

    static size_t hashOf(std::string_view folded) { return std::hash<std::string_view>()(folded); }

    void index()
    {
        if (names.size() <= kUnindexedNames)
            return;
        size_t size = 64;
        while (size < names.size() * 2)
            size *= 2;
        table.assign(size, 0);
        for (size_t i = 0; i < names.size(); ++i) {
            size_t at = hashOf(foldedOf(names[i])) & (size - 1);
            while (table[at] != 0)
                at = (at + 1) & (size - 1);
            table[at] = quint32(i + 1);
        }
    }

    // The entry that name means: the exact spelling when there is one, else
    // the first in code-point order; nullptr when none matches.
    const Name *find(QStringView name, bool *exact = nullptr) const
    {
        // A plain ASCII name (nearly all) is encoded and folded on the stack.
        char rawBuffer[256], foldedBuffer[256];
        QByteArray raw, f;
        std::string_view rawView, key;
        const qsizetype size = name.size();
        qsizetype i = 0;
        if (size <= qsizetype(sizeof rawBuffer)) {
            const QChar *p = name.constData();
            for (; i < size && p[i].unicode() < 0x80; ++i) {
                const char c = char(p[i].unicode());
                rawBuffer[i] = c;
                foldedBuffer[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            }
        }
        if (i == size && size <= qsizetype(sizeof rawBuffer)) {
            rawView = std::string_view(rawBuffer, size_t(size));
            key = std::string_view(foldedBuffer, size_t(size));
        } else {
            raw = QFile::encodeName(name.toString());
            f = folded(raw);
            rawView = std::string_view(raw.constData(), size_t(raw.size()));
            key = std::string_view(f.constData(), size_t(f.size()));
        }
        const Name *first = nullptr;
        // Whether n is the exact spelling; else keeps the first match in code-point order.
        const auto matches = [&](const Name &n) {
            if (n.foldedSize != key.size() || foldedOf(n) != key)
                return false;
            if (nameOf(n) == rawView)
                return true;
            if (!first || nameOf(n) < nameOf(*first))
                first = &n;
            return false;
        };
        const auto exactly = [&](const Name &n) {
            if (exact)
                *exact = true;
            return &n;
        };
        if (table.empty()) {
            for (const Name &n : names) {
                if (matches(n))
                    return exactly(n);
            }
            return first;
        }
        // Names of one folded form share a hash, so all of them lie on the
        // probe sequence before the next free slot.
        const size_t mask = table.size() - 1;
        for (size_t at = hashOf(key) & mask; table[at] != 0; at = (at + 1) & mask) {
            if (matches(names[table[at] - 1]))
                return exactly(names[table[at] - 1]);
        }
        return first;
    }
    QString decodedName(const Name &n) const
    {
        const std::string_view v = nameOf(n);
        return QFile::decodeName(QByteArray(v.data(), qsizetype(v.size())));
    }
};
#else
struct FileSystemCache::Listing { };
#endif

#ifdef Q_OS_WIN

// The file system finds names without regard to case itself: only repeated
// lookups are spared.
struct FileSystemCache::State {
    struct Shard {
        std::mutex mutex;
        QHash<QString, File> files;
    };
    std::array<Shard, 32> shards;
};

FileSystemCache::FileSystemCache(Sharing)
    : m_state(std::make_unique<State>())
{
}
FileSystemCache::~FileSystemCache() = default;

qsizetype FileSystemCache::cleanPrefixOf(const QString &)
{
    return 0;
}

FileSystemCache::File FileSystemCache::file(const QString &path, qsizetype)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return File();
    const QString key = QDir::cleanPath(path).toCaseFolded();
    auto &shard = m_state->shards[qHash(key) % m_state->shards.size()];
    {
        std::lock_guard lock(shard.mutex);
        if (const auto it = shard.files.constFind(key); it != shard.files.cend())
            return *it;
    }
    File found;
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (const std::optional<qint64> time = fs::fileTime(path)) {
        found.found = true;
        found.time = *time;
        found.path = path;
    }
    std::lock_guard lock(shard.mutex);
    shard.files.insert(key, found);
    return found;
}

void FileSystemCache::noteFolder(const QString &)
{
}

FileSystemCache::InFolder::InFolder(FileSystemCache &cache, const QString &folder)
    : m_cache(cache)
    , m_folder(folder)
{
}
FileSystemCache::InFolder::~InFolder() = default;

bool FileSystemCache::InFolder::takes(QStringView) const
{
    return false;
}

bool FileSystemCache::InFolder::takesPath(const QString &)
{
    return false;
}

FileSystemCache::File FileSystemCache::InFolder::file(QStringView name)
{
    return m_cache.file(QDir(m_folder).filePath(name.toString()));
}

FileSystemCache::Stamp FileSystemCache::InFolder::stamp(QStringView name)
{
    const File f = file(name);
    return Stamp {f.found, f.time};
}

std::optional<QByteArray> FileSystemCache::InFolder::read(QStringView name, qint64 maxBytes, File &file)
{
    file = this->file(name);
    return file.found ? fs::readSmallFile(file.path, maxBytes) : std::nullopt;
}

int FileSystemCache::InFolder::handle()
{
    return -1;
}

void FileSystemCache::InFolder::noteFolder()
{
}

#else

// What the cache knows of one name in one folder.
struct FileSystemCache::Entry {
    bool found = false;
    qint64 time = 0;
    // The whole path as the file system spells it, when that is not the
    // folder as written and the name as asked for; empty otherwise.
    QString disk;
};

// A folder as written, with what is known of it and of the names asked for
// in it. The names are held in one block of bytes and one table, which
// costs far less than a string and a table node per path.
struct FileSystemCache::Node {
    using allocator_type = std::pmr::polymorphic_allocator<>;
    explicit Node(const allocator_type &memory)
        : writtenBytes(memory)
        , names(memory)
        , table(memory)
    {
    }

    std::mutex mutex;
    QString written; // absolute, clean, without a final separator except for "/"
    std::pmr::string writtenBytes; // the same, as the file system takes it
    bool folderKnown = false;
    std::optional<QString> disk; // the folder as the file system spells it; nothing when there is none
    const Listing *listing = nullptr; // its entries, once they were needed

    // An open-addressing table with linear probing; the entries live in
    // its slots, the rare spelling of their own beside them.
    struct Slot {
        quint32 at = 0, size = 0; // the name, in names
        quint32 hash = 0;
        qint32 disk = -1; // index into disks, or -1
        qint64 time = 0;
        bool used = false;
        bool found = false;
    };
    std::pmr::string names;
    std::pmr::vector<Slot> table;
    std::vector<QString> disks;
    size_t count = 0;

    std::optional<Entry> find(std::string_view name, size_t fullHash) const
    {
        if (table.empty())
            return std::nullopt;
        const quint32 hash = quint32(fullHash);
        const size_t mask = table.size() - 1;
        for (size_t at = fullHash & mask; table[at].used; at = (at + 1) & mask) {
            const Slot &slot = table[at];
            if (slot.hash == hash && slot.size == name.size()
                && std::memcmp(names.data() + slot.at, name.data(), name.size()) == 0)
                return Entry {slot.found, slot.time, slot.disk < 0 ? QString() : disks[size_t(slot.disk)]};
        }
        return std::nullopt;
    }
    void insert(std::string_view name, size_t fullHash, const Entry &entry)
    {
        if ((count + 1) * 2 > table.size()) {
            // Most folders hold a few names; a shared one grows.
            std::pmr::vector<Slot> old(std::max<size_t>(8, table.size() * 2), table.get_allocator());
            old.swap(table);
            for (const Slot &slot : old) {
                if (slot.used)
                    place(slot.hash, slot);
            }
        }
        Slot slot;
        slot.at = quint32(names.size());
        slot.size = quint32(name.size());
        slot.hash = quint32(fullHash);
        slot.time = entry.time;
        slot.used = true;
        slot.found = entry.found;
        if (!entry.disk.isEmpty()) {
            slot.disk = qint32(disks.size());
            disks.push_back(entry.disk);
        }
        names.append(name);
        place(fullHash, slot);
        ++count;
    }
    // hash: the full hash on insertion, its low half on rehashing; the mask
    // takes only low bits of either.
    void place(size_t hash, const Slot &slot)
    {
        const size_t mask = table.size() - 1;
        size_t at = hash & mask;
        while (table[at].used)
            at = (at + 1) & mask;
        table[at] = slot;
    }
};

// Chunks for the arenas of passes, kept from one pass for the next: a
// refresh evaluates in blocks, one pass each, and fresh pages for every
// block cost more than the work done in them.
class ChunkPool {
public:
    static constexpr size_t kChunk = 64 * 1024;
    static ChunkPool &instance()
    {
        static ChunkPool pool;
        return pool;
    }
    ~ChunkPool()
    {
        for (void *chunk : m_free)
            ::operator delete(chunk);
    }
    void *take()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                void *chunk = m_free.back();
                m_free.pop_back();
                return chunk;
            }
        }
        return ::operator new(kChunk);
    }
    void give(void *chunk)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_free.size() < kKept) {
                m_free.push_back(chunk);
                return;
            }
        }
        ::operator delete(chunk);
    }

private:
    static constexpr size_t kKept = 256; // 16 MB: what a block of a few thousand projects uses
    std::mutex m_mutex;
    std::vector<void *> m_free;
};

// Takes a mutex only where a cache is shared between threads: an
// uncontended lock still costs a few percent of a one-thread pass.
class Guard {
public:
    Guard(std::mutex &mutex, bool take)
        : m_mutex(take ? &mutex : nullptr)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~Guard()
    {
        if (m_mutex)
            m_mutex->unlock();
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

private:
    std::mutex *m_mutex;
};

struct FileSystemCache::State {
    explicit State(bool threads)
        : shared(threads)
        , arena(threads)
    {
    }
    struct Hash {
        using is_transparent = void;
        size_t operator()(QStringView s) const
        {
            return std::hash<std::u16string_view>()(std::u16string_view(s.utf16(), size_t(s.size())));
        }
        size_t operator()(const QString &s) const { return (*this)(QStringView(s)); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    // The memory of a pass: handed out in turn under a lock, given back at
    // once. A pass makes tens of thousands of small tables and strings.
    class Arena : public std::pmr::memory_resource {
    public:
        explicit Arena(bool threads)
            : m_threads(threads)
        {
        }
        ~Arena() override
        {
            for (void *chunk : m_chunks)
                ChunkPool::instance().give(chunk);
            for (void *block : m_large)
                ::operator delete(block);
        }

    private:
        void *do_allocate(size_t bytes, size_t alignment) override
        {
            Guard lock(m_mutex, m_threads);
            if (bytes > ChunkPool::kChunk / 8) {
                void *block = ::operator new(bytes);
                m_large.push_back(block);
                return block;
            }
            size_t at = (m_used + alignment - 1) & ~(alignment - 1);
            if (m_chunks.empty() || at + bytes > ChunkPool::kChunk) {
                m_chunks.push_back(ChunkPool::instance().take());
                at = 0;
            }
            m_used = at + bytes;
            return static_cast<char *>(m_chunks.back()) + at;
        }
        void do_deallocate(void *, size_t, size_t) override { }
        bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override { return this == &other; }

        const bool m_threads;
        std::mutex m_mutex;
        std::vector<void *> m_chunks;
        size_t m_used = 0; // in the last chunk
        std::vector<void *> m_large;
    };
    struct DropListing {
        void operator()(Listing *listing) const { listing->~Listing(); }
    };
    using ListingPtr = std::unique_ptr<Listing, DropListing>;
    ListingPtr makeListing()
    {
        return ListingPtr(new (arena.allocate(sizeof(Listing), alignof(Listing))) Listing(&arena));
    }

    struct Shard {
        explicit Shard(std::pmr::memory_resource *memory)
            : nodes(memory)
        {
        }
        std::mutex mutex;
        std::pmr::unordered_map<QString, Node, Hash, Equal> nodes; // by the folder as written; nodes stay in place
    };
    template<size_t... I> static std::array<Shard, sizeof...(I)> shardsIn(Arena *arena, std::index_sequence<I...>)
    {
        return {{((void)I, Shard(arena))...}};
    }

    const bool shared; // between threads
    std::array<Node *, 61> recent {}; // with one thread only: folders asked for lately, by hash
    Arena arena; // before the tables: it outlives everything in it
    std::array<Shard, 32> shards = shardsIn(&arena, std::make_index_sequence<32>());
    std::mutex listingsMutex;
    std::pmr::unordered_map<QString, ListingPtr, Hash, Equal> listings {&arena}; // by the folder on disk
};

struct FileSystemCache::FolderState {
    bool known = false;
    std::optional<QString> disk;
    const Listing *listing = nullptr;
};

// A name as the file system takes it, NUL-terminated: nearly every name is
// plain ASCII and is encoded on the stack.
struct FileSystemCache::NameBytes {
    char buffer[256];
    QByteArray heap;
    std::string_view view;
    size_t hash = 0;

    explicit NameBytes(QStringView name)
    {
        const qsizetype size = name.size();
        qsizetype i = 0;
        if (size < qsizetype(sizeof buffer)) {
            const QChar *p = name.constData();
            for (; i < size && p[i].unicode() < 0x80; ++i)
                buffer[i] = char(p[i].unicode());
        }
        if (i == size && size < qsizetype(sizeof buffer)) {
            buffer[size] = 0;
            view = std::string_view(buffer, size_t(size));
        } else {
            heap = QFile::encodeName(name.toString());
            view = std::string_view(heap.constData(), size_t(heap.size()));
        }
        hash = std::hash<std::string_view>()(view);
    }
    const char *c_str() const { return view.data(); }
};

namespace {
bool statPath(const QString &path, struct stat &st)
{
    // Nearly every path is plain ASCII: encoded on the stack.
    char buffer[512];
    const qsizetype size = path.size();
    if (size < qsizetype(sizeof buffer)) {
        const QChar *p = path.constData();
        qsizetype i = 0;
        for (; i < size && p[i].unicode() < 0x80; ++i)
            buffer[i] = char(p[i].unicode());
        if (i == size) {
            buffer[size] = 0;
            return ::stat(buffer, &st) == 0;
        }
    }
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// name in the folder whose bytes are folder: through handle when there is one.
bool statIn(int handle, std::string_view folder, std::string_view name, const char *nameText, struct stat &st)
{
    if (handle >= 0)
        return ::fstatat(handle, nameText, &st, 0) == 0;
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return ::stat(path.c_str(), &st) == 0;
}

QString joinedName(const QString &folder, QStringView name)
{
    QString path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!folder.endsWith(u'/'))
        path.append(u'/');
    path.append(name);
    return path;
}

bool isDotName(QStringView name)
{
    return name == u"." || name == u"..";
}
} // namespace

FileSystemCache::FileSystemCache(Sharing sharing)
    : m_state(std::make_unique<State>(sharing == Sharing::Threads))
{
}
FileSystemCache::~FileSystemCache() = default;

qsizetype FileSystemCache::cleanPrefixOf(const QString &folder)
{
    if (!folder.startsWith(u'/') || shapeOf(folder) != PathShape::Clean)
        return 0;
    return folder.endsWith(u'/') ? folder.size() : folder.size() + 1;
}

FileSystemCache::Node *FileSystemCache::nodeOf(QStringView folder)
{
    const size_t hash = State::Hash()(folder);
    // The shared output folder and a project's own folder come back with
    // every project; on one thread a small table of recent folders answers
    // them without a search of the large one.
    Node **recent = m_state->shared ? nullptr : &m_state->recent[hash % m_state->recent.size()];
    if (recent && *recent && (*recent)->written == folder)
        return *recent;
    auto &shard = m_state->shards[(hash >> 7) % m_state->shards.size()];
    Guard lock(shard.mutex, m_state->shared);
    auto it = shard.nodes.find(folder);
    if (it == shard.nodes.end()) {
        it = shard.nodes.try_emplace(folder.toString()).first;
        Node &node = it->second;
        node.written = it->first;
        const QByteArray bytes = QFile::encodeName(node.written);
        node.writtenBytes.assign(bytes.constData(), size_t(bytes.size()));
    }
    if (recent)
        *recent = &it->second;
    return &it->second;
}

FileSystemCache::File FileSystemCache::fileOf(const Node &node, QStringView name, const Entry &entry)
{
    if (!entry.found)
        return File();
    return File {true, entry.time, entry.disk.isEmpty() ? joinedName(node.written, name) : entry.disk};
}

FileSystemCache::File FileSystemCache::file(const QString &path, qsizetype cleanPrefix)
{
    // A path that ends in a separator names a folder, never a file.
    if (path.isEmpty() || path.endsWith(u'/'))
        return File();
    QString key = path.startsWith(u'/') ? path : joined(QDir::currentPath(), path);
    // From the separator on: it may begin a "//" or "/./".
    const qsizetype from = key.startsWith(u'/') && cleanPrefix > 0 && cleanPrefix <= key.size() ? cleanPrefix - 1 : 0;
    switch (shapeOf(key, from)) {
    case PathShape::Clean:
        break;
    case PathShape::NeedsCleaning:
        key = QDir::cleanPath(key);
        break;
    case PathShape::Unusable:
        return File();
    }
    const qsizetype sep = key.lastIndexOf(u'/');
    const QStringView name = QStringView(key).mid(sep + 1);
    if (name.isEmpty())
        return File();
    Node &node = *nodeOf(sep == 0 ? QStringView(u"/") : QStringView(key).left(sep));
    const Entry entry = entryOf(node, name, nullptr);
    if (!entry.found)
        return File();
    return File {true, entry.time, entry.disk.isEmpty() ? key : entry.disk};
}

FileSystemCache::Entry FileSystemCache::entryOf(Node &node, QStringView name, InFolder *in)
{
    const NameBytes bytes(name);
    {
        Guard lock(node.mutex, m_state->shared);
        if (std::optional<Entry> known = node.find(bytes.view, bytes.hash))
            return *known;
    }
    // Looked up outside the lock: two threads may meet on one name and both
    // ask, which costs one call and gives the same answer.
    const Entry found = resolve(node, name, bytes, in, false);
    Guard lock(node.mutex, m_state->shared);
    if (std::optional<Entry> known = node.find(bytes.view, bytes.hash))
        return *known;
    node.insert(bytes.view, bytes.hash, found);
    return found;
}

void FileSystemCache::noteFolder(const QString &path)
{
    if (!path.startsWith(u'/') || needsCleaning(path) || (path.size() > 1 && path.endsWith(u'/')))
        return;
    Node &node = *nodeOf(path);
    Guard lock(node.mutex, m_state->shared);
    if (!node.folderKnown) {
        node.folderKnown = true;
        node.disk = path;
    }
}

FileSystemCache::Entry FileSystemCache::resolve(Node &node, QStringView name, const NameBytes &bytes, InFolder *in,
                                                bool missingAsWritten)
{
    FolderState known;
    {
        Guard lock(node.mutex, m_state->shared);
        known = FolderState {node.folderKnown, node.disk, node.listing};
    }
    // A folder already listed answers without a call, unless the file is there.
    if (known.known) {
        if (!known.disk)
            return Entry();
        if (known.listing)
            return fromListing(*known.listing, node, *known.disk, name, bytes, in, *known.disk == node.written);
    }

    if (!missingAsWritten) {
        struct stat st;
        m_stats.fetch_add(1, std::memory_order_relaxed);
        const bool there = statIn(in ? in->handle() : -1, node.writtenBytes, bytes.view, bytes.c_str(), st);
        const int error = errno;
        if (there)
            return S_ISREG(st.st_mode) ? Entry {true, qint64(st.st_mtime), QString()} : Entry();
        if (error != ENOENT && error != ENOTDIR)
            return Entry();
    }

    const FolderState dir = folderOf(node);
    if (!dir.disk || (*dir.disk == node.written && !hasCaseVariants(name)))
        return Entry();
    const Listing *entries = dir.listing ? dir.listing : listing(node, *dir.disk, in);
    return entries ? fromListing(*entries, node, *dir.disk, name, bytes, in, false) : Entry();
}

FileSystemCache::Entry FileSystemCache::fromListing(const Listing &entries, Node &node, const QString &diskFolder,
                                                    QStringView name, const NameBytes &bytes, InFolder *in,
                                                    bool exactAsWritten)
{
    bool exact = false;
    const Listing::Name *match = entries.find(name, &exact);
    if (!match)
        return Entry();
    struct stat st;
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (exact && exactAsWritten) {
        if (!statIn(in ? in->handle() : -1, node.writtenBytes, bytes.view, bytes.c_str(), st) || !S_ISREG(st.st_mode))
            return Entry();
        return Entry {true, qint64(st.st_mtime), QString()};
    }
    const QString candidate = joinedName(diskFolder, entries.decodedName(*match));
    bool there;
    if (in && diskFolder == node.written && in->handle() >= 0) {
        const std::string raw(entries.nameOf(*match));
        there = ::fstatat(in->handle(), raw.c_str(), &st, 0) == 0;
    } else {
        there = statPath(candidate, st);
    }
    if (!there || !S_ISREG(st.st_mode))
        return Entry();
    // The same spelling as asked for in the same folder needs no path of its own.
    const bool asWritten = diskFolder == node.written && entries.nameOf(*match) == bytes.view;
    return Entry {true, qint64(st.st_mtime), asWritten ? QString() : candidate};
}

FileSystemCache::FolderState FileSystemCache::folderOf(Node &node)
{
    {
        Guard lock(node.mutex, m_state->shared);
        if (node.folderKnown)
            return FolderState {true, node.disk, node.listing};
    }
    const FolderState found = lookUpFolder(node);
    Guard lock(node.mutex, m_state->shared);
    if (!node.folderKnown) {
        node.folderKnown = true;
        node.disk = found.disk;
    }
    return FolderState {true, node.disk, node.listing};
}

FileSystemCache::FolderState FileSystemCache::lookUpFolder(Node &node)
{
    const FolderState none {true, std::nullopt, nullptr};
    struct stat st;
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (::stat(node.writtenBytes.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? FolderState {true, node.written, nullptr} : none;
    if ((errno != ENOENT && errno != ENOTDIR) || node.written == u"/")
        return none;

    const qsizetype sep = node.written.lastIndexOf(u'/');
    const QStringView name = QStringView(node.written).mid(sep + 1);
    Node &parent = *nodeOf(sep == 0 ? QStringView(u"/") : QStringView(node.written).left(sep));
    const FolderState dir = folderOf(parent);
    if (!dir.disk || (*dir.disk == parent.written && !hasCaseVariants(name)))
        return none;
    const Listing *entries = dir.listing ? dir.listing : listing(parent, *dir.disk, nullptr);
    const Listing::Name *match = entries ? entries->find(name) : nullptr;
    if (!match)
        return none;
    const QString candidate = joinedName(*dir.disk, entries->decodedName(*match));
    if (match->isFolder)
        return FolderState {true, candidate, nullptr};
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (statPath(candidate, st) && S_ISDIR(st.st_mode))
        return FolderState {true, candidate, nullptr};
    return none;
}

namespace {
// The entries of an open folder. With glibc on Linux they are read straight
// into a buffer on the stack; elsewhere through a second handle, as the
// folder's own stays open.
bool listHandle(int handle, FileSystemCache::Listing &entries);
} // namespace

const FileSystemCache::Listing *FileSystemCache::listing(Node &node, const QString &diskFolder, InFolder *in)
{
    const Listing *result = nullptr;
    bool have = false;
    {
        Guard lock(m_state->listingsMutex, m_state->shared);
        if (const auto it = m_state->listings.find(QStringView(diskFolder)); it != m_state->listings.end()) {
            result = it->second.get();
            have = true;
        }
    }
    if (!have) {
        State::ListingPtr entries;
        m_listings.fetch_add(1, std::memory_order_relaxed);
        // The open folder is read once; a second listing goes by its path.
        const int handle = in && !in->m_listed && diskFolder == node.written ? in->handle() : -1;
        if (handle >= 0) {
            in->m_listed = true;
            entries = m_state->makeListing();
            entries->text.reserve(1024);
            entries->names.reserve(32);
            if (!listHandle(handle, *entries))
                entries.reset();
        }
        if (!entries) {
            if (DIR *dir = ::opendir(QFile::encodeName(diskFolder).constData())) {
                entries = m_state->makeListing();
                while (const dirent *entry = ::readdir(dir))
                    entries->addEntry(entry->d_name, entry->d_type == DT_DIR);
                ::closedir(dir);
            }
        }
        if (entries)
            entries->index();
        Guard lock(m_state->listingsMutex, m_state->shared);
        const auto it = m_state->listings.find(QStringView(diskFolder));
        if (it != m_state->listings.end()) {
            result = it->second.get(); // another thread was faster; ours is dropped
        } else {
            result = entries.get();
            m_state->listings.emplace(diskFolder, std::move(entries));
        }
    }
    // Later lookups in this folder go straight to the listing.
    Guard lock(node.mutex, m_state->shared);
    node.listing = result;
    return result;
}

// ---------------------------------------------------------------- InFolder

FileSystemCache::InFolder::InFolder(FileSystemCache &cache, const QString &folder)
    : m_cache(cache)
    , m_folder(folder)
{
    if (folder.startsWith(u'/') && shapeOf(folder) == PathShape::Clean && (folder.size() == 1 || !folder.endsWith(u'/'))) {
        m_node = cache.nodeOf(folder);
        // A project's folder: room for the few dozen names of a project at once.
        Guard lock(m_node->mutex, cache.m_state->shared);
        if (m_node->table.empty())
            m_node->table.resize(64);
    }
}

void FileSystemCache::InFolder::noteFolder()
{
    if (!m_node)
        return;
    Guard lock(m_node->mutex, m_cache.m_state->shared);
    if (!m_node->folderKnown) {
        m_node->folderKnown = true;
        m_node->disk = m_node->written;
    }
}

FileSystemCache::InFolder::~InFolder()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

bool FileSystemCache::InFolder::takes(QStringView name) const
{
    if (!m_node || name.isEmpty())
        return false;
    bool dots = true;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u <= u'/' && (u == u'/' || u == 0))
            return false;
        if (u == u'\\')
            return false;
        dots = dots && u == u'.';
    }
    return !dots || name.size() > 2;
}

bool FileSystemCache::InFolder::takesPath(const QString &path)
{
    const qsizetype sep = path.lastIndexOf(u'/');
    return sep >= 0 && path.startsWith(u'/') && shapeOf(path) == PathShape::Clean
           && !isDotName(QStringView(path).mid(sep + 1)) && sep + 1 < path.size();
}

int FileSystemCache::InFolder::handle()
{
    if (!m_opened) {
        m_opened = true;
        m_handle = ::open(m_node->writtenBytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_handle >= 0) {
            // It opened as a folder: it is there as written.
            Guard lock(m_node->mutex, m_cache.m_state->shared);
            if (!m_node->folderKnown) {
                m_node->folderKnown = true;
                m_node->disk = m_node->written;
            }
        }
    }
    return m_handle;
}

FileSystemCache::File FileSystemCache::InFolder::file(QStringView name)
{
    if (!takes(name))
        return m_cache.file(m_folder.isEmpty() ? name.toString() : joinedName(m_folder, name));
    return fileOf(*m_node, name, m_cache.entryOf(*m_node, name, this));
}

FileSystemCache::Stamp FileSystemCache::InFolder::stamp(QStringView name)
{
    const Entry entry = m_cache.entryOf(*m_node, name, this);
    return Stamp {entry.found, entry.time};
}

namespace {
std::optional<QByteArray> readOpen(int fd, qint64 size)
{
    QByteArray bytes;
    bytes.resize(qsizetype(size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

// A name of an open folder, opened, and read when it is a regular file of at
// most maxBytes.
struct OpenRead {
    bool opened = false; // and its status read
    int error = 0; // of an open that failed
    bool regular = false;
    qint64 time = 0;
    std::optional<QByteArray> content;
};

OpenRead openAndRead(int folder, const char *name, qint64 maxBytes)
{
    OpenRead result;
    // O_NONBLOCK keeps a FIFO that was swapped in from blocking the open.
    const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        result.opened = true;
        result.regular = S_ISREG(st.st_mode);
        result.time = qint64(st.st_mtime);
        if (result.regular && st.st_size <= maxBytes)
            result.content = readOpen(fd, st.st_size);
    }
    ::close(fd);
    return result;
}
} // namespace

std::optional<QByteArray> FileSystemCache::InFolder::read(QStringView name, qint64 maxBytes, File &file)
{
    if (!takes(name)) {
        file = this->file(name);
        return file.found ? fs::readSmallFile(file.path, maxBytes) : std::nullopt;
    }
    Node &node = *m_node;
    const NameBytes bytes(name);
    std::optional<Entry> known;
    {
        Guard lock(node.mutex, m_cache.m_state->shared);
        known = node.find(bytes.view, bytes.hash);
    }
    if (!known && handle() >= 0) {
        m_cache.m_stats.fetch_add(1, std::memory_order_relaxed);
        OpenRead opened = openAndRead(m_handle, bytes.c_str(), maxBytes);
        if (opened.opened) {
            const Entry entry = opened.regular ? Entry {true, opened.time, QString()} : Entry();
            {
                Guard lock(node.mutex, m_cache.m_state->shared);
                if (!node.find(bytes.view, bytes.hash))
                    node.insert(bytes.view, bytes.hash, entry);
            }
            file = fileOf(node, name, entry);
            return std::move(opened.content);
        }
        // Not there as written: it may be there in another letter case.
        const bool missing = opened.error == ENOENT || opened.error == ENOTDIR;
        const Entry found = m_cache.resolve(node, name, bytes, this, missing);
        Guard lock(node.mutex, m_cache.m_state->shared);
        known = node.find(bytes.view, bytes.hash);
        if (!known)
            node.insert(bytes.view, bytes.hash, found);
        if (!known)
            known = found;
    } else if (!known) {
        known = m_cache.entryOf(node, name, this);
    }
    file = fileOf(node, name, *known);
    if (!file.found)
        return std::nullopt;
    if (known->disk.isEmpty() && handle() >= 0)
        return openAndRead(m_handle, bytes.c_str(), maxBytes).content;
    return fs::readSmallFile(file.path, maxBytes);
}

namespace {
#if defined(__linux__) && defined(__GLIBC__)
bool listHandle(int handle, FileSystemCache::Listing &entries)
{
    alignas(8) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(handle, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t at = 0; at < n;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + at);
            at += entry->d_reclen;
            entries.addEntry(entry->d_name, entry->d_type == DT_DIR);
        }
    }
}
#else
bool listHandle(int handle, FileSystemCache::Listing &entries)
{
    const int second = ::dup(handle);
    if (second < 0)
        return false;
    DIR *dir = ::fdopendir(second);
    if (!dir) {
        ::close(second);
        return false;
    }
    while (const dirent *entry = ::readdir(dir))
        entries.addEntry(entry->d_name, entry->d_type == DT_DIR);
    ::closedir(dir);
    return true;
}
#endif
} // namespace

#endif

} // namespace vbfleet

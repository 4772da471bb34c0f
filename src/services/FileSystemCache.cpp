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

#ifndef Q_OS_WIN
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#endif

namespace vbfleet {

size_t FileSystemCache::Key::hashOf(const QString &path)
{
    static const quint64 seed = quint64(QHashSeed::globalSeed()) * 0x9E3779B97F4A7C15ull + 1;
    const char *p = reinterpret_cast<const char *>(path.constData());
    size_t size = size_t(path.size()) * sizeof(QChar);
    quint64 h = seed ^ (quint64(size) * 0xC2B2AE3D27D4EB4Full);
    const auto mix = [&h](quint64 word) {
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    };
    for (; size >= 8; p += 8, size -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        mix(word);
    }
    if (size > 0) {
        quint64 word = 0;
        std::memcpy(&word, p, size);
        mix(word);
    }
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return size_t(h);
}

namespace {

// The top bits pick the shard: the tables use the low ones.
template<typename V> auto &shardOf(std::array<V, 32> &shards, const FileSystemCache::Key &key)
{
    return shards[(key.hash >> (sizeof(size_t) * 8 - 5)) % shards.size()];
}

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
    std::string text;
    std::vector<Name> names; // in the order of the listing

    std::string_view foldedOf(const Name &n) const { return std::string_view(text).substr(n.folded, n.foldedSize); }
    std::string_view nameOf(const Name &n) const { return std::string_view(text).substr(n.name, n.nameSize); }

    void add(std::string_view name, bool isFolder)
    {
        Name n {quint32(text.size()), 0, 0, quint32(name.size()), isFolder};
        bool ascii = true;
        for (char c : name) {
            if (uchar(c) >= 0x80) {
                ascii = false;
                break;
            }
            text.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
        }
        if (!ascii) {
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
    // (a shared output folder holds an executable per project) through a
    // table by folded name, which costs less to build than sorting.
    static constexpr size_t kUnindexedNames = 48;
    std::vector<quint32> table; // index into names + 1; 0 is free. Open addressing, linear probing.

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

FileSystemCache::FileSystemCache(int expectedPaths)
{
    // Growing a table of a quarter million paths step by step shows up.
    if (expectedPaths > 0) {
        for (auto &shard : m_files)
            shard.map.reserve(qsizetype(expectedPaths / int(m_files.size()) + 1));
    }
}
FileSystemCache::~FileSystemCache() = default;

#ifdef Q_OS_WIN

// The file system finds names without regard to case itself: only repeated
// lookups are spared.
qsizetype FileSystemCache::cleanPrefixOf(const QString &)
{
    return 0;
}

FileSystemCache::File FileSystemCache::file(const QString &path, qsizetype)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return File();
    const Key key(QDir::cleanPath(path).toCaseFolded());
    auto &shard = shardOf(m_files, key);
    {
        std::lock_guard lock(shard.mutex);
        if (const auto it = shard.map.constFind(key); it != shard.map.cend())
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
    shard.map.insert(key, found);
    return found;
}

void FileSystemCache::noteFolder(const QString &)
{
}

#else

namespace {
// name: a view into path.
void split(const QString &path, QString &parent, QStringView &name)
{
    const qsizetype sep = path.lastIndexOf(u'/');
    parent = sep == 0 ? QStringLiteral("/") : path.left(sep);
    name = QStringView(path).mid(sep + 1);
}

bool statPath(const QString &path, struct stat &st)
{
    // Nearly every path is plain ASCII: encoded on the stack, a pass makes a
    // quarter million of these calls.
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

bool statFile(const QString &path, qint64 &time)
{
    struct stat st;
    if (!statPath(path, st) || !S_ISREG(st.st_mode))
        return false;
    time = qint64(st.st_mtime);
    return true;
}
} // namespace

qsizetype FileSystemCache::cleanPrefixOf(const QString &folder)
{
    if (!folder.startsWith(u'/') || shapeOf(folder) != PathShape::Clean)
        return 0;
    return folder.endsWith(u'/') ? folder.size() : folder.size() + 1;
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

    const Key hashed(key);
    auto &shard = shardOf(m_files, hashed);
    {
        std::lock_guard lock(shard.mutex);
        if (const auto it = shard.map.constFind(hashed); it != shard.map.cend())
            return *it;
    }
    // Looked up outside the lock: two threads may meet on one path and both
    // ask, which costs one call and gives the same answer.
    const File found = lookUp(key);
    std::lock_guard lock(shard.mutex);
    shard.map.insert(hashed, found);
    return found;
}

void FileSystemCache::noteFolder(const QString &path)
{
    if (!path.startsWith(u'/') || needsCleaning(path))
        return;
    const Key key(path);
    auto &shard = shardOf(m_folders, key);
    std::lock_guard lock(shard.mutex);
    if (!shard.map.contains(key))
        shard.map.insert(key, Folder {path, nullptr});
}

FileSystemCache::File FileSystemCache::lookUp(const QString &path)
{
    QString parent;
    QStringView name;
    split(path, parent, name);
    if (name.isEmpty())
        return File();
    // A folder already listed answers without a call, unless the file is there.
    Folder known;
    if (knownFolder(parent, known)) {
        if (!known.path)
            return File();
        if (known.listing)
            return fromListing(*known.listing, *known.path, name, *known.path == parent ? path : QString());
    }

    qint64 time = 0;
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (statFile(path, time))
        return File {true, time, path};
    if (errno != ENOENT && errno != ENOTDIR)
        return File();

    const Folder dir = folder(parent);
    if (!dir.path || (*dir.path == parent && !hasCaseVariants(name)))
        return File();
    const Listing *entries = dir.listing ? dir.listing : listing(parent, *dir.path);
    return entries ? fromListing(*entries, *dir.path, name) : File();
}

FileSystemCache::File FileSystemCache::fromListing(const Listing &entries, const QString &folder, QStringView name,
                                                   const QString &written)
{
    bool exact = false;
    const Listing::Name *match = entries.find(name, &exact);
    if (!match)
        return File();
    const QString candidate = exact && !written.isEmpty() ? written : joined(folder, entries.decodedName(*match));
    qint64 time = 0;
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (!statFile(candidate, time))
        return File();
    return File {true, time, candidate};
}

bool FileSystemCache::knownFolder(const QString &path, Folder &out)
{
    const Key key(path);
    auto &shard = shardOf(m_folders, key);
    std::lock_guard lock(shard.mutex);
    const auto it = shard.map.constFind(key);
    if (it == shard.map.cend())
        return false;
    out = *it;
    return true;
}

FileSystemCache::Folder FileSystemCache::folder(const QString &path)
{
    Folder found;
    if (knownFolder(path, found))
        return found;
    found = lookUpFolder(path);
    const Key key(path);
    auto &shard = shardOf(m_folders, key);
    std::lock_guard lock(shard.mutex);
    const auto it = shard.map.constFind(key);
    if (it != shard.map.cend())
        return *it;
    shard.map.insert(key, found);
    return found;
}

FileSystemCache::Folder FileSystemCache::lookUpFolder(const QString &path)
{
    struct stat st;
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (statPath(path, st))
        return S_ISDIR(st.st_mode) ? Folder {path, nullptr} : Folder();
    if ((errno != ENOENT && errno != ENOTDIR) || path == u"/")
        return Folder();

    QString parent;
    QStringView name;
    split(path, parent, name);
    const Folder dir = folder(parent);
    if (!dir.path || (*dir.path == parent && !hasCaseVariants(name)))
        return Folder();
    const Listing *entries = dir.listing ? dir.listing : listing(parent, *dir.path);
    const Listing::Name *match = entries ? entries->find(name) : nullptr;
    if (!match)
        return Folder();
    const QString candidate = joined(*dir.path, entries->decodedName(*match));
    if (match->isFolder)
        return Folder {candidate, nullptr};
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (statPath(candidate, st) && S_ISDIR(st.st_mode))
        return Folder {candidate, nullptr};
    return Folder();
}

const FileSystemCache::Listing *FileSystemCache::listing(const QString &writtenFolder, const QString &diskFolder)
{
    const Listing *result = nullptr;
    const Key diskKey(diskFolder);
    auto &shard = shardOf(m_listingsOf, diskKey);
    bool have = false;
    {
        std::lock_guard lock(shard.mutex);
        if (const auto it = shard.map.constFind(diskKey); it != shard.map.cend()) {
            result = it->get();
            have = true;
        }
    }
    if (!have) {
        std::shared_ptr<Listing> entries;
        m_listings.fetch_add(1, std::memory_order_relaxed);
        if (DIR *dir = ::opendir(QFile::encodeName(diskFolder).constData())) {
            entries = std::make_shared<Listing>();
            entries->text.reserve(1024);
            entries->names.reserve(32);
            while (const dirent *entry = ::readdir(dir)) {
                const char *raw = entry->d_name;
                if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
                    continue;
                entries->add(raw, entry->d_type == DT_DIR);
            }
            entries->index();
            ::closedir(dir);
        }
        std::lock_guard lock(shard.mutex);
        const auto it = shard.map.constFind(diskKey);
        if (it != shard.map.cend()) {
            result = it->get(); // another thread was faster; ours is dropped
        } else {
            result = entries.get();
            shard.map.insert(diskKey, std::move(entries));
        }
    }
    // Later lookups in this folder go straight to the listing.
    const Key writtenKey(writtenFolder);
    auto &folders = shardOf(m_folders, writtenKey);
    std::lock_guard lock(folders.mutex);
    auto it = folders.map.find(writtenKey);
    if (it != folders.map.end())
        it->listing = result;
    return result;
}

#endif

} // namespace vbfleet

#include "services/FileSystemCache.h"

#include "services/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#endif

namespace vbfleet {

namespace {

template<typename V> auto &shardOf(std::array<V, 32> &shards, const QString &key)
{
    return shards[qHash(key) % shards.size()];
}

#ifndef Q_OS_WIN
bool needsCleaning(const QString &path)
{
    return path.contains(u"//") || path.contains(u"/./") || path.contains(u"/../") || path.endsWith(u"/.")
        || path.endsWith(u"/..");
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
QByteArray folded(const QByteArray &raw)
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
bool hasCaseVariants(const QString &name)
{
    for (QChar c : name) {
        if (c.unicode() >= 0x80 || (c.unicode() | 0x20) - 'a' < 26u)
            return true;
    }
    return false;
}
} // namespace
#endif

struct FileSystemCache::Listing {
    struct Name {
        QByteArray name; // as the file system gives it
        bool isFolder = false; // known from the listing; false may also mean "not known"
    };
    // Case-folded name → the entries that fold to it, in code-point order
    // (which is the byte order of UTF-8).
    QHash<QByteArray, QList<Name>> byFolded;

    // The entry that name means: the exact spelling when there is one, else
    // the first in code-point order; nullptr when none matches.
    const Name *find(const QString &name) const
    {
        const QByteArray raw = QFile::encodeName(name);
        const auto it = byFolded.constFind(folded(raw));
        if (it == byFolded.cend())
            return nullptr;
        for (const Name &n : *it) {
            if (n.name == raw)
                return &n;
        }
        return &it->first();
    }
};

FileSystemCache::FileSystemCache() = default;
FileSystemCache::~FileSystemCache() = default;

#ifdef Q_OS_WIN

// The file system finds names without regard to case itself: only repeated
// lookups are spared.
FileSystemCache::File FileSystemCache::file(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return File();
    const QString key = QDir::cleanPath(path).toCaseFolded();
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
void split(const QString &path, QString &parent, QString &name)
{
    const qsizetype sep = path.lastIndexOf(u'/');
    parent = sep == 0 ? QStringLiteral("/") : path.left(sep);
    name = path.mid(sep + 1);
}

bool statFile(const QString &path, qint64 &time)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    time = qint64(st.st_mtime);
    return true;
}
} // namespace

FileSystemCache::File FileSystemCache::file(const QString &path)
{
    // A path that ends in a separator names a folder, never a file.
    if (path.isEmpty() || path.endsWith(u'/') || path.contains(QChar(0)))
        return File();
    QString key = path.startsWith(u'/') ? path : joined(QDir::currentPath(), path);
    if (needsCleaning(key))
        key = QDir::cleanPath(key);

    auto &shard = shardOf(m_files, key);
    {
        std::lock_guard lock(shard.mutex);
        if (const auto it = shard.map.constFind(key); it != shard.map.cend())
            return *it;
    }
    // Looked up outside the lock: two threads may meet on one path and both
    // ask, which costs one call and gives the same answer.
    const File found = lookUp(key);
    std::lock_guard lock(shard.mutex);
    shard.map.insert(key, found);
    return found;
}

void FileSystemCache::noteFolder(const QString &path)
{
    if (!path.startsWith(u'/') || needsCleaning(path))
        return;
    auto &shard = shardOf(m_folders, path);
    std::lock_guard lock(shard.mutex);
    if (!shard.map.contains(path))
        shard.map.insert(path, Folder {path, nullptr});
}

FileSystemCache::File FileSystemCache::lookUp(const QString &path)
{
    QString parent, name;
    split(path, parent, name);
    if (name.isEmpty())
        return File();
    // A folder already listed answers without a call, unless the file is there.
    Folder known;
    if (knownFolder(parent, known)) {
        if (!known.path)
            return File();
        if (known.listing)
            return fromListing(*known.listing, *known.path, name);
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

FileSystemCache::File FileSystemCache::fromListing(const Listing &entries, const QString &folder, const QString &name)
{
    const Listing::Name *match = entries.find(name);
    if (!match)
        return File();
    const QString candidate = joined(folder, QFile::decodeName(match->name));
    qint64 time = 0;
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (!statFile(candidate, time))
        return File();
    return File {true, time, candidate};
}

bool FileSystemCache::knownFolder(const QString &path, Folder &out)
{
    auto &shard = shardOf(m_folders, path);
    std::lock_guard lock(shard.mutex);
    const auto it = shard.map.constFind(path);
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
    auto &shard = shardOf(m_folders, path);
    std::lock_guard lock(shard.mutex);
    const auto it = shard.map.constFind(path);
    if (it != shard.map.cend())
        return *it;
    shard.map.insert(path, found);
    return found;
}

FileSystemCache::Folder FileSystemCache::lookUpFolder(const QString &path)
{
    struct stat st;
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? Folder {path, nullptr} : Folder();
    if ((errno != ENOENT && errno != ENOTDIR) || path == u"/")
        return Folder();

    QString parent, name;
    split(path, parent, name);
    const Folder dir = folder(parent);
    if (!dir.path || (*dir.path == parent && !hasCaseVariants(name)))
        return Folder();
    const Listing *entries = dir.listing ? dir.listing : listing(parent, *dir.path);
    const Listing::Name *match = entries ? entries->find(name) : nullptr;
    if (!match)
        return Folder();
    const QString candidate = joined(*dir.path, QFile::decodeName(match->name));
    if (match->isFolder)
        return Folder {candidate, nullptr};
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (::stat(QFile::encodeName(candidate).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return Folder {candidate, nullptr};
    return Folder();
}

const FileSystemCache::Listing *FileSystemCache::listing(const QString &writtenFolder, const QString &diskFolder)
{
    const Listing *result = nullptr;
    auto &shard = shardOf(m_listingsOf, diskFolder);
    bool have = false;
    {
        std::lock_guard lock(shard.mutex);
        if (const auto it = shard.map.constFind(diskFolder); it != shard.map.cend()) {
            result = it->get();
            have = true;
        }
    }
    if (!have) {
        std::shared_ptr<Listing> entries;
        m_listings.fetch_add(1, std::memory_order_relaxed);
        if (DIR *dir = ::opendir(QFile::encodeName(diskFolder).constData())) {
            entries = std::make_shared<Listing>();
            while (const dirent *entry = ::readdir(dir)) {
                const char *raw = entry->d_name;
                if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
                    continue;
                Listing::Name n {QByteArray(raw), entry->d_type == DT_DIR};
                QList<Listing::Name> &same = entries->byFolded[folded(n.name)];
                same.insert(
                    std::upper_bound(same.begin(), same.end(), n,
                                     [](const Listing::Name &a, const Listing::Name &b) { return a.name < b.name; }),
                    n);
            }
            ::closedir(dir);
        }
        std::lock_guard lock(shard.mutex);
        const auto it = shard.map.constFind(diskFolder);
        if (it != shard.map.cend()) {
            result = it->get(); // another thread was faster; ours is dropped
        } else {
            result = entries.get();
            shard.map.insert(diskFolder, std::move(entries));
        }
    }
    // Later lookups in this folder go straight to the listing.
    auto &folders = shardOf(m_folders, writtenFolder);
    std::lock_guard lock(folders.mutex);
    auto it = folders.map.find(writtenFolder);
    if (it != folders.map.end())
        it->listing = result;
    return result;
}

#endif

} // namespace vbfleet

// The folder cache where the file system tells letter case apart: names not
// found as written are matched against their folder's listing.
#include "services/FileSystemCachePosix.h"

#include "services/FileSystemCalls.h"
#include "services/FolderCallsPosix.h"
#include "services/OptionalLock.h"
#include "services/PathShape.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>

namespace vbfleet {

namespace calls = folder_calls;

FileSystemCache::FileSystemCache(Sharing sharing)
    : m_state(std::make_unique<State>(sharing == Sharing::Threads))
{
}
FileSystemCache::~FileSystemCache() = default;

void FileSystemCache::dropFolders(int part, int parts)
{
    const auto step = size_t(std::max(1, parts));
    for (auto i = size_t(part); i < m_state->shards.size(); i += step) {
        State::Shard &shard = m_state->shards[i];
        // Moved out whole: the tables' buckets are in the pass's memory too,
        // and an emptied table would still clear them when it goes.
        const auto nodes = std::move(shard.nodes);
        const auto listings = std::move(shard.listings);
    }
}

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
    // every project: a small table of the folders this thread asked for
    // lately answers them without a search of the large one and its lock,
    // which every thread of a pass would otherwise meet at.
    Node **recent = m_state->recentOf(hash);
    if (*recent && (*recent)->written == folder)
        return *recent;
    auto &shard = m_state->shards[(hash >> 7) % m_state->shards.size()];
    {
        OptionalLock lock(shard.mutex, m_state->shared);
        if (const auto it = shard.nodes.find(folder); it != shard.nodes.end()) {
            *recent = &it->second;
            return *recent;
        }
    }
    // A new folder's texts are made outside the lock.
    QString written = folder.toString();
    const QByteArray bytes = QFile::encodeName(written);
    OptionalLock lock(shard.mutex, m_state->shared);
    // Room for a large list's folders at once: growing the table under the
    // lock kept the other threads waiting.
    if (m_state->shared && shard.nodes.empty())
        shard.nodes.reserve(256);
    const auto [it, added] = shard.nodes.try_emplace(std::move(written));
    Node &node = it->second;
    if (added) {
        node.written = it->first;
        node.writtenBytes.assign(bytes.constData(), size_t(bytes.size()));
    }
    *recent = &node;
    return &node;
}

FileSystemCache::Node *FileSystemCache::knownNode(QStringView folder)
{
    const size_t hash = State::Hash()(folder);
    auto &shard = m_state->shards[(hash >> 7) % m_state->shards.size()];
    OptionalLock lock(shard.mutex, m_state->shared);
    const auto it = shard.nodes.find(folder);
    return it == shard.nodes.end() ? nullptr : &it->second;
}

bool FileSystemCache::listedAsAbsent(const Node &node)
{
    // The nearest folder above that was listed in this pass tells whether
    // the next folder down is there at all: "*\G{...}#..\x.tlb" in a
    // project's folder needs no round trip to be found missing.
    QStringView folder(node.written);
    for (qsizetype sep = folder.lastIndexOf(u'/'); sep > 0; sep = folder.lastIndexOf(u'/')) {
        const QStringView component = folder.mid(sep + 1);
        folder = folder.left(sep);
        Node *parent = knownNode(folder);
        if (!parent)
            continue;
        const FolderListing *entries = nullptr;
        {
            OptionalLock lock(parent->mutex, m_state->shared);
            if (parent->folderKnown && parent->disk == parent->written)
                entries = parent->listing;
        }
        if (entries)
            return entries->find(component) == nullptr;
    }
    return false;
}

FileSystemCache::File FileSystemCache::fileOf(const Node &node, QStringView name, const NameEntry &entry)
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
    QString key = path.startsWith(u'/') ? path : joinedName(QDir::currentPath(), path);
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
    const NameEntry entry = entryOf(node, name, nullptr);
    if (!entry.found)
        return File();
    return File {true, entry.time, entry.disk.isEmpty() ? key : entry.disk};
}

NameEntry FileSystemCache::entryOf(Node &node, QStringView name, InFolder *in)
{
    const NameBytes bytes(name);
    if (std::optional<NameEntry> known = node.findName(bytes, m_state->shared))
        return *known;
    // Looked up outside the lock: two threads may meet on one name and both
    // ask, which costs one call and gives the same answer.
    return node.keepName(bytes, resolve(node, name, bytes, in, false), m_state->shared);
}

void FileSystemCache::noteFolder(const QString &path)
{
    if (!path.startsWith(u'/') || needsCleaning(path) || (path.size() > 1 && path.endsWith(u'/')))
        return;
    Node &node = *nodeOf(path);
    OptionalLock lock(node.mutex, m_state->shared);
    if (!node.folderKnown) {
        node.folderKnown = true;
        node.disk = path;
    }
}

NameEntry FileSystemCache::resolve(Node &node, QStringView name, const NameBytes &bytes, InFolder *in,
                                   bool missingAsWritten)
{
    FolderState known;
    {
        OptionalLock lock(node.mutex, m_state->shared);
        known = FolderState {node.folderKnown, node.disk, node.listing};
    }
    // A folder already listed answers without a call, unless the file is there.
    if (known.known) {
        if (!known.disk)
            return NameEntry();
        if (known.listing)
            return fromListing(*known.listing, node, *known.disk, name, bytes, in, *known.disk == node.written);
    }

    if (!in && !known.known && listedAsAbsent(node)) {
        OptionalLock lock(node.mutex, m_state->shared);
        if (!node.folderKnown) {
            node.folderKnown = true;
            node.disk.reset();
        }
        return NameEntry();
    }
    if (!missingAsWritten) {
        struct stat st;
        m_stats.fetch_add(1, std::memory_order_relaxed);
        const int handle = in ? in->handle() : heldHandle(node);
        const bool there = calls::statIn(handle, node.writtenBytes, bytes.view, bytes.c_str(), st);
        const int error = errno;
        if (there)
            return S_ISREG(st.st_mode) ? NameEntry {true, qint64(st.st_mtime), QString()} : NameEntry();
        if (error != ENOENT && error != ENOTDIR)
            return NameEntry();
    }

    const FolderState dir = folderOf(node);
    if (!dir.disk || (*dir.disk == node.written && !hasCaseVariants(name)))
        return NameEntry();
    const FolderListing *entries = dir.listing ? dir.listing : listing(node, *dir.disk, in);
    return entries ? fromListing(*entries, node, *dir.disk, name, bytes, in, false) : NameEntry();
}

NameEntry FileSystemCache::fromListing(const FolderListing &entries, Node &node, const QString &diskFolder,
                                       QStringView name, const NameBytes &bytes, InFolder *in, bool exactAsWritten)
{
    bool exact = false;
    const FolderListing::Name *match = entries.find(name, &exact);
    if (!match)
        return NameEntry();
    struct stat st;
    m_stats.fetch_add(1, std::memory_order_relaxed);
    const int handle = diskFolder != node.written ? -1 : in ? in->handle() : heldHandle(node);
    if (exact && exactAsWritten) {
        if (!calls::statIn(handle, node.writtenBytes, bytes.view, bytes.c_str(), st) || !S_ISREG(st.st_mode))
            return NameEntry();
        return NameEntry {true, qint64(st.st_mtime), QString()};
    }
    const QString candidate = joinedName(diskFolder, entries.decodedName(*match));
    bool there;
    if (handle >= 0) {
        const std::string raw(entries.nameOf(*match));
        there = calls::statIn(handle, {}, {}, raw.c_str(), st);
    } else {
        there = calls::statPath(candidate, st);
    }
    if (!there || !S_ISREG(st.st_mode))
        return NameEntry();
    // The same spelling as asked for in the same folder needs no path of its own.
    const bool asWritten = diskFolder == node.written && entries.nameOf(*match) == bytes.view;
    return NameEntry {true, qint64(st.st_mtime), asWritten ? QString() : candidate};
}

FileSystemCache::FolderState FileSystemCache::folderOf(Node &node)
{
    {
        OptionalLock lock(node.mutex, m_state->shared);
        if (node.folderKnown)
            return FolderState {true, node.disk, node.listing};
    }
    const FolderState found = lookUpFolder(node);
    OptionalLock lock(node.mutex, m_state->shared);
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
    noteFileSystemCall(FileSystemCall::Lookup);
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
    const FolderListing *entries = dir.listing ? dir.listing : listing(parent, *dir.disk, nullptr);
    const FolderListing::Name *match = entries ? entries->find(name) : nullptr;
    if (!match)
        return none;
    const QString candidate = joinedName(*dir.disk, entries->decodedName(*match));
    if (match->isFolder)
        return FolderState {true, candidate, nullptr};
    m_stats.fetch_add(1, std::memory_order_relaxed);
    if (calls::statPath(candidate, st) && S_ISDIR(st.st_mode))
        return FolderState {true, candidate, nullptr};
    return none;
}

int FileSystemCache::heldHandle(Node &node)
{
    // Asked for by whole path a second time: on a share each component of
    // the path is a round trip, a name in an open folder one.
    if (node.handleSet.load(std::memory_order_acquire))
        return node.handle;
    {
        OptionalLock lock(node.mutex, m_state->shared);
        if (node.handleTried)
            return -1; // another thread is opening it
        if (++node.pathLookups < 2)
            return -1;
        node.handleTried = true;
    }
    const int handle = calls::openFolder(node.writtenBytes.c_str());
    OptionalLock lock(node.mutex, m_state->shared);
    node.handle = handle;
    node.handleSet.store(true, std::memory_order_release);
    if (handle >= 0 && !node.folderKnown) {
        node.folderKnown = true;
        node.disk = node.written;
    }
    return handle;
}

const FolderListing *FileSystemCache::listing(Node &node, const QString &diskFolder, InFolder *in, int *error)
{
    const FolderListing *result = nullptr;
    bool have = false;
    State::Shard &shard = m_state->shardOf(diskFolder);
    {
        OptionalLock lock(shard.listingsMutex, m_state->shared);
        if (const auto it = shard.listings.find(QStringView(diskFolder)); it != shard.listings.end()) {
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
            entries->reserve(1024, 32);
            if (!calls::listOpenFolder(handle, *entries)) {
                const int failure = errno;
                entries.reset();
                // The folder is open: its listing failing is no missing folder.
                if (error) {
                    *error = failure ? failure : EIO;
                    OptionalLock lock(shard.listingsMutex, m_state->shared);
                    shard.listings.emplace(diskFolder, State::ListingPtr());
                    return nullptr;
                }
            }
        }
        if (!entries) {
            entries = m_state->makeListing();
            if (!calls::listFolder(diskFolder, *entries))
                entries.reset();
        }
        if (entries)
            entries->index();
        OptionalLock lock(shard.listingsMutex, m_state->shared);
        const auto it = shard.listings.find(QStringView(diskFolder));
        if (it != shard.listings.end()) {
            result = it->second.get(); // another thread was faster; ours is dropped
        } else {
            result = entries.get();
            shard.listings.emplace(diskFolder, std::move(entries));
        }
    }
    // Later lookups in this folder go straight to the listing.
    OptionalLock lock(node.mutex, m_state->shared);
    node.listing = result;
    return result;
}

} // namespace vbfleet

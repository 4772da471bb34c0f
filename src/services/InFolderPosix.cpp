// The names of one folder where the file system tells letter case apart:
// looked up and read through an open handle of the folder.
#include "services/FileSystemCachePosix.h"

#include "services/FileSystem.h"
#include "services/FolderCallsPosix.h"
#include "services/OptionalLock.h"
#include "services/PathShape.h"

#include <cerrno>

namespace vbfleet {

namespace calls = folder_calls;

FileSystemCache::InFolder::InFolder(FileSystemCache &cache, const QString &folder)
    : m_cache(cache)
    , m_folder(folder)
{
    if (folder.startsWith(u'/') && shapeOf(folder) == PathShape::Clean
        && (folder.size() == 1 || !folder.endsWith(u'/'))) {
        m_node = cache.nodeOf(folder);
        // A project's folder: room for the few dozen names of a project at once.
        OptionalLock lock(m_node->mutex, cache.m_state->shared);
        m_node->names.reserve(64);
    }
}

void FileSystemCache::InFolder::noteFolder()
{
    if (!m_node)
        return;
    OptionalLock lock(m_node->mutex, m_cache.m_state->shared);
    if (!m_node->folderKnown) {
        m_node->folderKnown = true;
        m_node->disk = m_node->written;
    }
}

FileSystemCache::InFolder::~InFolder()
{
    if (m_handle >= 0)
        calls::close(m_handle);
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
        m_handle = calls::openFolder(m_node->writtenBytes.c_str());
        const int error = m_handle < 0 ? errno : 0;
        if (error != 0 && error != ENOENT && error != ENOTDIR) {
            // There, but not to be opened. Without read permission its names
            // may still be looked up one by one; anything else (a disk error,
            // a share that went away) would only fail again, name by name.
            m_error = error;
            if (error != EACCES && error != EPERM) {
                m_unreadable = true;
                OptionalLock lock(m_node->mutex, m_cache.m_state->shared);
                m_node->unreadable = error;
            }
        }
        if (m_handle >= 0) {
            // It opened as a folder: it is there as written.
            OptionalLock lock(m_node->mutex, m_cache.m_state->shared);
            if (!m_node->folderKnown) {
                m_node->folderKnown = true;
                m_node->disk = m_node->written;
            }
        }
    }
    return m_handle;
}

void FileSystemCache::InFolder::list()
{
    if (m_listTried)
        return;
    m_listTried = true;
    if (handle() < 0)
        return;
    {
        OptionalLock lock(m_node->mutex, m_cache.m_state->shared);
        if (m_node->unreadable) {
            m_error = m_node->unreadable;
            m_unreadable = true;
        }
        if (m_node->listing || m_node->unreadable)
            return;
    }
    int error = 0;
    // A folder removed since it was opened lists as gone: simply not there.
    if (!m_cache.listing(*m_node, m_node->written, this, &error) && error != 0 && error != ENOENT && error != ENOTDIR) {
        m_error = error;
        m_unreadable = true;
        OptionalLock lock(m_node->mutex, m_cache.m_state->shared);
        m_node->unreadable = error;
    }
}

FileSystemCache::File FileSystemCache::InFolder::file(QStringView name)
{
    if (!takes(name))
        return m_cache.file(m_folder.isEmpty() ? name.toString() : joinedName(m_folder, name));
    list();
    if (m_unreadable)
        return File();
    return fileOf(*m_node, name, m_cache.entryOf(*m_node, name, this));
}

FileSystemCache::Stamp FileSystemCache::InFolder::stamp(QStringView name)
{
    // The folder is listed before its first name: the listing then tells
    // which names are there, and only those are looked up for their times.
    list();
    if (m_unreadable)
        return Stamp();
    const NameEntry entry = m_cache.entryOf(*m_node, name, this);
    return Stamp {entry.found, entry.time};
}

std::optional<QByteArray> FileSystemCache::InFolder::read(QStringView name, qint64 maxBytes, File &file)
{
    if (!takes(name)) {
        file = this->file(name);
        return file.found ? fs::readSmallFile(file.path, maxBytes) : std::nullopt;
    }
    Node &node = *m_node;
    list();
    if (m_unreadable) {
        file = File();
        return std::nullopt;
    }
    const NameBytes bytes(name);
    std::optional<NameEntry> known;
    const FolderListing *entries = nullptr;
    known = node.findName(bytes, m_cache.m_state->shared);
    {
        OptionalLock lock(node.mutex, m_cache.m_state->shared);
        if (node.disk == node.written)
            entries = node.listing;
    }
    // Opened as written only when the listing has it so; another spelling,
    // or none, is the listing's to tell.
    bool asWritten = true;
    if (!known && entries) {
        bool exact = false;
        entries->find(name, &exact);
        asWritten = exact;
    }
    if (!known && asWritten && handle() >= 0) {
        m_cache.m_stats.fetch_add(1, std::memory_order_relaxed);
        calls::OpenRead opened = calls::openAndRead(m_handle, bytes.c_str(), maxBytes);
        if (opened.opened) {
            const NameEntry entry = opened.regular ? NameEntry {true, opened.time, QString()} : NameEntry();
            node.keepName(bytes, entry, m_cache.m_state->shared);
            file = fileOf(node, name, entry);
            return std::move(opened.content);
        }
        // Not there as written: it may be there in another letter case.
        const bool missing = opened.error == ENOENT || opened.error == ENOTDIR;
        const NameEntry found = m_cache.resolve(node, name, bytes, this, missing);
        known = node.keepName(bytes, found, m_cache.m_state->shared);
    } else if (!known) {
        known = m_cache.entryOf(node, name, this);
    }
    file = fileOf(node, name, *known);
    if (!file.found)
        return std::nullopt;
    if (known->disk.isEmpty() && handle() >= 0)
        return calls::openAndRead(m_handle, bytes.c_str(), maxBytes).content;
    return fs::readSmallFile(file.path, maxBytes);
}

} // namespace vbfleet

// The folder cache where the file system finds names without regard to
// case itself. A project's folder is listed once per pass, and its entries
// carry each name's time: the names found there need no call of their own
// (on a share each call is a round trip). Other paths, and the names the
// listing does not hold, are looked up one by one.
#include "services/FileSystemCache.h"

#include "services/FileSystem.h"
#include "services/FolderCallsWin.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <windows.h>

namespace vbfleet {

namespace calls = folder_calls;

namespace {

// A name as the file system compares it: code unit by code unit in upper
// case, by the system's own table (LCMapStringEx without linguistic casing
// uses the file system's rules); ASCII, nearly every name, without a call.
QString upperName(QStringView name)
{
    QString upper(name.size(), Qt::Uninitialized);
    QChar *out = upper.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (u >= 0x80) {
            const int size = int(name.size());
            if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, reinterpret_cast<LPCWSTR>(name.utf16()), size,
                              reinterpret_cast<LPWSTR>(out), size, nullptr, nullptr, 0)
                != size) {
                // One code unit for one, as the keys need.
                for (qsizetype j = 0; j < name.size(); ++j)
                    out[j] = name[j].toUpper();
            }
            return upper;
        }
        out[i] = QChar(u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u);
    }
    return upper;
}

bool isBadNameChar(char16_t u)
{
    // Separators, the drive's colon (and streams), the wildcards of a
    // listing's pattern and what names never hold.
    return u < 0x20 || u == u'\\' || u == u'/' || u == u':' || u == u'*' || u == u'?' || u == u'"' || u == u'<'
        || u == u'>' || u == u'|';
}

bool isPlainName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (isBadNameChar(c.unicode()))
            return false;
    }
    return true;
}

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

bool isDriveLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// An absolute folder whose text is its path: a drive's root or folder, or
// a share's, without "." or "..", doubled separators or wildcards, whose
// listing's pattern fits in MAX_PATH (longer ones are looked up as before:
// the IDE cannot build there anyway).
bool isListableFolder(QStringView folder)
{
    if (folder.size() + 2 >= MAX_PATH)
        return false;
    qsizetype start = 0;
    if (folder.size() >= 3 && isDriveLetter(folder[0]) && folder[1] == u':' && isSeparator(folder[2])) {
        start = 3;
        if (folder.size() == 3)
            return true;
    } else if (folder.size() >= 5 && isSeparator(folder[0]) && isSeparator(folder[1])) {
        start = 2; // \\server\share\...: at least two names follow
    } else {
        return false;
    }
    const QStringView rest = folder.mid(start);
    qsizetype parts = 0;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !isSeparator(rest[i]))
            continue;
        if (!isPlainName(rest.mid(begin, i - begin)))
            return false;
        ++parts;
        begin = i + 1;
    }
    return start == 3 || parts >= 2;
}

// The folder of a clean path ("C:/a/b.frm"), as cleanPath writes it.
QStringView folderOfClean(QStringView clean, qsizetype sep)
{
    if (sep == 2 && clean[1] == u':')
        return clean.left(3);
    return clean.left(sep);
}

QString folderKey(const QString &folder)
{
    return upperName(QDir::cleanPath(folder));
}

enum ListingState : int { NotListed, Listed, Missing, Unreadable };

} // namespace

struct FileSystemCache::Node {
    enum class Kind : quint8 {
        File, // a regular file, with its time
        NotFile, // a folder
        ByPath, // to be looked up by its path: links, devices, odd times, spellings side by side
    };
    // One entry of the listing. A pass keeps tens of thousands of folders:
    // their names live in two strings per folder, not one string each.
    struct Name {
        qint64 time = 0;
        qint64 size = 0;
        qint32 at = 0; // where its key and its spelling start in keys and spellings
        quint16 length = 0;
        Kind kind = Kind::ByPath;
    };

    // Held while the folder is listed: the other threads that want it wait
    // for its one listing.
    std::mutex mutex;
    std::atomic<int> state {NotListed};
    // Written once, before state.
    QString keys; // the names by upperName, one after another
    QString spellings; // the same names as the listing spells them
    std::vector<Name> names; // in the order of their keys

    QStringView keyOf(const Name &name) const { return QStringView(keys).mid(name.at, name.length); }
    QStringView spellingOf(const Name &name) const { return QStringView(spellings).mid(name.at, name.length); }
};

struct FileSystemCache::State {
    struct Shard {
        std::mutex mutex;
        // Told when a lookup that others wait for has its answer.
        std::condition_variable answered;
        struct Entry {
            File file;
            bool pending = false; // being looked up by another thread
        };
        QHash<QString, Entry> files; // by the clean path, upper-cased
    };
    std::array<Shard, 32> shards;
    struct Folders {
        std::mutex mutex;
        QHash<QString, Node *> nodes; // by folderKey
        std::vector<std::unique_ptr<Node>> kept;
    };
    std::array<Folders, 32> folders;

    Folders &foldersOf(const QString &key) { return folders[qHash(key) % folders.size()]; }
};

FileSystemCache::FileSystemCache(Sharing)
    : m_state(std::make_unique<State>())
{
}
FileSystemCache::~FileSystemCache() = default;

// Here the cache's tables go with the object.
void FileSystemCache::dropFolders(int, int)
{
}

qsizetype FileSystemCache::cleanPrefixOf(const QString &)
{
    return 0;
}

FileSystemCache::Node *FileSystemCache::nodeOf(QStringView folder)
{
    const QString key = folderKey(folder.toString());
    State::Folders &folders = m_state->foldersOf(key);
    std::lock_guard lock(folders.mutex);
    Node *&node = folders.nodes[key];
    if (!node)
        node = folders.kept.emplace_back(std::make_unique<Node>()).get();
    return node;
}

namespace {

// The entry of name in a folder that was listed, or nothing when the
// listing cannot answer for it.
const FileSystemCache::Node::Name *listedName(const FileSystemCache::Node &node, QStringView name)
{
    const QString key = upperName(name);
    const auto it = std::lower_bound(
        node.names.begin(), node.names.end(), key,
        [&](const FileSystemCache::Node::Name &entry, const QString &k) { return node.keyOf(entry) < QStringView(k); });
    if (it == node.names.end() || node.keyOf(*it) != QStringView(key)
        || it->kind == FileSystemCache::Node::Kind::ByPath)
        return nullptr;
    return &*it;
}

// path with its last name as the listing spells it.
QString respelled(const QString &path, QStringView spelling)
{
    qsizetype sep = path.size() - 1;
    while (sep >= 0 && !isSeparator(path[sep]))
        --sep;
    QString respelled = path.left(sep + 1);
    respelled += spelling;
    return respelled;
}

} // namespace

namespace {

// A folder's listing, kept in the order of its keys.
void keep(FileSystemCache::Node &node, QList<folder_calls::ListedName> &listed)
{
    using Node = FileSystemCache::Node;
    struct Keyed {
        QString key;
        folder_calls::ListedName *entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(listed.size()));
    qsizetype total = 0;
    for (folder_calls::ListedName &entry : listed) {
        // Longer names than a listing gives are none of ours.
        if (entry.name.size() > 0xFFFF)
            continue;
        keyed.push_back(Keyed {upperName(entry.name), &entry});
        total += entry.name.size();
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    node.keys.reserve(total);
    node.spellings.reserve(total);
    node.names.reserve(keyed.size());
    for (const Keyed &k : keyed) {
        const folder_calls::ListedName &entry = *k.entry;
        if (!node.names.empty() && node.keyOf(node.names.back()) == QStringView(k.key)) {
            // Spellings side by side (a folder that tells case apart): the
            // system chooses.
            node.names.back().kind = Node::Kind::ByPath;
            continue;
        }
        Node::Name name;
        name.at = qint32(node.keys.size());
        name.length = quint16(k.key.size());
        name.size = qint64(entry.size);
        const std::optional<qint64> time = folder_calls::secondsOf(entry.lastWrite);
        name.time = time.value_or(0);
        // A link's entry tells of the link, and a file lookup follows it.
        if (entry.attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
            name.kind = Node::Kind::ByPath;
        else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY)
            name.kind = Node::Kind::NotFile;
        else if (time)
            name.kind = Node::Kind::File;
        node.keys += k.key;
        node.spellings += entry.name;
        node.names.push_back(name);
    }
}

} // namespace

FileSystemCache::File FileSystemCache::file(const QString &path, qsizetype)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return File();
    const QString clean = QDir::cleanPath(path);
    const QString key = upperName(clean);
    auto &shard = m_state->shards[qHash(key) % m_state->shards.size()];
    {
        // The threads of a pass meet on the same paths: one looks a path up,
        // the others wait for its answer.
        std::unique_lock lock(shard.mutex);
        for (;;) {
            const auto it = shard.files.constFind(key);
            if (it == shard.files.cend())
                break;
            if (!it->pending)
                return it->file;
            shard.answered.wait(lock);
        }
        shard.files.insert(key, State::Shard::Entry {File(), true});
    }
    File found;
    bool known = false;
    // A name in a folder this pass has listed needs no call of its own.
    if (const qsizetype sep = clean.lastIndexOf(u'/'); sep > 0 && isPlainName(QStringView(clean).mid(sep + 1))) {
        const QString folder = upperName(folderOfClean(clean, sep));
        State::Folders &folders = m_state->foldersOf(folder);
        const Node *node = nullptr;
        {
            std::lock_guard lock(folders.mutex);
            if (const auto it = folders.nodes.constFind(folder); it != folders.nodes.cend())
                node = *it;
        }
        if (node && node->state.load(std::memory_order_acquire) == Listed) {
            if (const Node::Name *entry = listedName(*node, QStringView(clean).mid(sep + 1))) {
                known = true;
                if (entry->kind == Node::Kind::File)
                    found = File {true, entry->time, respelled(path, node->spellingOf(*entry))};
            }
        }
    }
    if (!known) {
        m_stats.fetch_add(1, std::memory_order_relaxed);
        if (const std::optional<qint64> time = fs::fileTime(path)) {
            found.found = true;
            found.time = *time;
            found.path = path;
        }
    }
    {
        std::lock_guard lock(shard.mutex);
        shard.files.insert(key, State::Shard::Entry {found, false});
    }
    shard.answered.notify_all();
    return found;
}

void FileSystemCache::noteFolder(const QString &)
{
}

// The same signature as the POSIX half, which reads the folder after keeping it.
FileSystemCache::InFolder::InFolder(FileSystemCache &cache, const QString &folder) // NOLINT(modernize-pass-by-value)
    : m_cache(cache)
    , m_folder(folder)
{
    if (isListableFolder(folder)) {
        m_node = cache.nodeOf(folder);
        m_unreadable = m_node->state.load(std::memory_order_acquire) == Unreadable;
    }
}
FileSystemCache::InFolder::~InFolder() = default;

bool FileSystemCache::InFolder::takes(QStringView name) const
{
    return m_node && isPlainName(name);
}

bool FileSystemCache::InFolder::takesPath(const QString &path)
{
    qsizetype sep = path.size() - 1;
    while (sep >= 0 && !isSeparator(path[sep]))
        --sep;
    if (sep < 2 || !isPlainName(QStringView(path).mid(sep + 1)))
        return false;
    // A drive's root keeps its separator, as PathService::folderOf does.
    return isListableFolder(QStringView(path).left(sep == 2 ? 3 : sep));
}

// On Windows a folder's handle is its listing, made once for the whole
// pass: 1 when it is there to answer, 0 when the folder could not be listed.
int FileSystemCache::InFolder::handle()
{
    Node &node = *m_node;
    int state = node.state.load(std::memory_order_acquire);
    if (state == NotListed) {
        std::lock_guard lock(node.mutex);
        state = node.state.load(std::memory_order_relaxed);
        if (state == NotListed) {
            QList<calls::ListedName> names;
            m_cache.m_listings.fetch_add(1, std::memory_order_relaxed);
            switch (calls::listFolder(m_folder, names)) {
            case calls::ListingResult::Listed:
                state = Listed;
                break;
            case calls::ListingResult::Missing:
                state = Missing;
                break;
            case calls::ListingResult::Unreadable:
                state = Unreadable;
                break;
            }
            if (state == Listed)
                keep(node, names);
            node.state.store(state, std::memory_order_release);
        }
    }
    if (state == Unreadable)
        m_unreadable = true;
    return state == Listed ? 1 : 0;
}

FileSystemCache::File FileSystemCache::InFolder::file(QStringView name)
{
    if (takes(name) && handle()) {
        if (const Node::Name *entry = listedName(*m_node, name)) {
            if (entry->kind != Node::Kind::File)
                return File();
            // As a path lookup of it gives it, in the listing's spelling.
            return m_cache.file(QDir(m_folder).filePath(m_node->spellingOf(*entry).toString()));
        }
    }
    return m_cache.file(QDir(m_folder).filePath(name.toString()));
}

FileSystemCache::Stamp FileSystemCache::InFolder::stamp(QStringView name)
{
    if (takes(name) && handle()) {
        if (const Node::Name *entry = listedName(*m_node, name))
            return entry->kind == Node::Kind::File ? Stamp {true, entry->time} : Stamp();
    }
    const File f = m_cache.file(QDir(m_folder).filePath(name.toString()));
    return Stamp {f.found, f.time};
}

std::optional<QByteArray> FileSystemCache::InFolder::read(QStringView name, qint64 maxBytes, File &file)
{
    if (takes(name) && handle()) {
        if (const Node::Name *entry = listedName(*m_node, name)) {
            file = File();
            if (entry->kind != Node::Kind::File)
                return std::nullopt;
            // The folder as given, in its own separators: the project's key.
            const bool slashes = m_folder.contains(u'/') && !m_folder.contains(u'\\');
            const QChar separator = slashes ? u'/' : u'\\';
            QString path = m_folder;
            if (!isSeparator(m_folder.back()))
                path += separator;
            path += m_node->spellingOf(*entry);
            // Longer paths are opened the way Qt opens them.
            if (path.size() >= MAX_PATH) {
                file = File {true, entry->time, path};
                return fs::readSmallFile(path, maxBytes);
            }
            m_cache.m_stats.fetch_add(1, std::memory_order_relaxed);
            calls::OpenRead opened = calls::openAndRead(path, entry->size, maxBytes);
            // Gone since it was listed: as a lookup would have found it.
            if (!opened.opened && calls::isMissingError(opened.error))
                return std::nullopt;
            file = File {true, entry->time, path};
            return std::move(opened.content);
        }
    }
    file = this->file(name);
    return file.found ? fs::readSmallFile(file.path, maxBytes) : std::nullopt;
}

void FileSystemCache::InFolder::noteFolder()
{
}

} // namespace vbfleet

// The folder cache where the file system finds names without regard to
// case itself: only repeated lookups are spared.
#include "services/FileSystemCache.h"

#include "services/FileSystem.h"

#include <QDir>
#include <QHash>

#include <array>
#include <mutex>

namespace vbfleet {

struct FileSystemCache::State {
    struct Shard {
        std::mutex mutex;
        QHash<QString, File> files; // by the clean path, case-folded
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

// The same signature as the POSIX half, which reads the folder after keeping it.
FileSystemCache::InFolder::InFolder(FileSystemCache &cache, const QString &folder) // NOLINT(modernize-pass-by-value)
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

} // namespace vbfleet

#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace vbfleet {

// What makes a file the same file on disk whatever path names it: another
// letter case, a relative path, a link. The device and inode on POSIX, the
// volume and file ID on Windows.
struct FileIdentity {
    quint64 volume = 0;
    quint64 file = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
    friend auto operator<=>(const FileIdentity &a, const FileIdentity &b)
    {
        return std::pair(a.volume, a.file) <=> std::pair(b.volume, b.file);
    }
};

// Nothing when the file cannot be reached.
std::optional<FileIdentity> fileIdentity(const QString &path);

} // namespace vbfleet

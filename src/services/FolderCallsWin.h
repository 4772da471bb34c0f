#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The calls the folder cache makes of Windows: a folder's entries listed
// with their times, and a file opened and read in one piece. Each notes
// its calls through noteFileSystemCall; errors are the system's codes.
namespace vbfleet::folder_calls {

// One entry of a folder as the listing gives it.
struct ListedName {
    QString name; // as the disk spells it
    quint32 attributes = 0; // FILE_ATTRIBUTE_*
    quint64 lastWrite = 0; // FILETIME: 100 ns since 1601, UTC
    quint64 size = 0;
};

// What a listing of a folder came to.
enum class ListingResult {
    Listed,
    Missing, // no such folder (or nothing to list)
    Unreadable, // there, but not to be read: no permission, a share gone
};

// The entries of the folder at path (an absolute path), "." and ".." left
// out, added to names. The pattern (path, a separator and "*") is shorter
// than MAX_PATH.
ListingResult listFolder(const QString &path, QList<ListedName> &names);

// Whether a listing that failed with error failed because nothing is there.
bool isMissingError(unsigned long error);

// The seconds since 1970 of a FILETIME, as QFileInfo::lastModified() gives
// them (whole milliseconds, then seconds toward zero); nothing for the
// times it holds no valid date for.
std::optional<qint64> secondsOf(quint64 lastWrite);

// The file at path (shorter than MAX_PATH) opened and read when it has at most maxBytes; expected
// is the size the listing gave, for a read in one call.
struct OpenRead {
    bool opened = false;
    unsigned long error = 0; // of an open that failed
    std::optional<QByteArray> content;
};
OpenRead openAndRead(const QString &path, qint64 expected, qint64 maxBytes);

} // namespace vbfleet::folder_calls

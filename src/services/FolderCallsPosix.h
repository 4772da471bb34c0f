#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

#include <sys/stat.h>

namespace vbfleet {

class FolderListing;

// The calls the folder cache makes of a POSIX system: paths and names in
// open folders looked up, opened, read and listed. Each returns false (or
// nothing) where the call fails, with errno set by it.
namespace folder_calls {

bool statPath(const QString &path, struct stat &st);
// name in the folder whose bytes are folder: through handle when there is
// one (>= 0). nameText: name, NUL-terminated.
bool statIn(int handle, std::string_view folder, std::string_view name, const char *nameText, struct stat &st);
// A handle of the folder at path (its bytes, NUL-terminated), or -1.
int openFolder(const char *path);
void close(int handle);

// A name of an open folder, opened, and read when it is a regular file of at
// most maxBytes.
struct OpenRead {
    bool opened = false; // and its status read
    int error = 0; // of an open that failed
    bool regular = false;
    qint64 time = 0;
    std::optional<QByteArray> content;
};
OpenRead openAndRead(int folder, const char *name, qint64 maxBytes);

// The entries of an open folder, added to entries. With glibc on Linux they
// are read straight into a buffer on the stack; elsewhere through a second
// handle, as the folder's own stays open.
bool listOpenFolder(int handle, FolderListing &entries);
// The entries of the folder at path; false when it cannot be opened.
bool listFolder(const QString &path, FolderListing &entries);

} // namespace folder_calls

} // namespace vbfleet

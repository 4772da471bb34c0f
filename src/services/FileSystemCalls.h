#pragma once

namespace vbfleet {

// The calls an evaluation pass makes of the file system, by the round trip
// each costs on a file server.
enum class FileSystemCall {
    Lookup, // a name's attributes (stat, GetFileAttributesEx)
    Listing, // a folder's entries (readdir, FindFirstFileEx)
    Open, // a file or folder opened
    Read, // a file's bytes read
};

// Tests count and slow down the calls of a pass through an observer; the
// program sets none. It is called on the thread that makes the call, just
// before it, and must be safe to call from many threads at once.
using FileSystemCallObserver = void (*)(FileSystemCall);
void setFileSystemCallObserver(FileSystemCallObserver observer);
// Tells the observer, when there is one, of a call about to be made.
void noteFileSystemCall(FileSystemCall call);

// Tests make every call of a kind fail with an errno (a share that went
// away, a disk error) through a seam; 0 lets the calls through again. The
// program sets none. Honoured by the folder cache's POSIX calls.
void failFileSystemCalls(FileSystemCall call, int error);
// The errno the calls of this kind are to fail with, or 0.
int fileSystemCallFailure(FileSystemCall call);

} // namespace vbfleet

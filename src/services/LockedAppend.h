#pragma once

#include <QString>

namespace vbfleet {

// A file opened for appending and held under an exclusive lock until it is
// closed, so that what one process appends between open() and close() stays
// together whichever other processes append to the same file the same way.
// Every write goes to the end of the file, even one another process moved
// meanwhile; nothing is read before it is written.
class LockedAppend {
public:
    LockedAppend() = default;
    ~LockedAppend() { close(); }
    LockedAppend(const LockedAppend &) = delete;
    LockedAppend &operator=(const LockedAppend &) = delete;

    // Creates the file when missing; waits for the lock. False with
    // errorString() when the file cannot be opened or locked.
    bool open(const QString &path);
    bool isOpen() const;
    void close();

    // The file's size now; -1 on failure.
    qint64 size();
    // The file's last byte, or 0 when it is empty or cannot be read.
    char lastByte();
    // Appends; the number of bytes taken, -1 on failure.
    qint64 append(const char *data, qint64 count);
    // Cuts the file back to size: only while the lock is held, so that only
    // this holder's own bytes go.
    bool truncate(qint64 size);

    QString errorString() const { return m_error; }

private:
    void fail();

    // A descriptor on POSIX, a HANDLE on Windows.
    qintptr m_handle = -1;
    QString m_error;
};

} // namespace vbfleet

#include "services/LockedAppend.h"

#include <QDir>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vbfleet {

namespace {

HANDLE handleOf(qintptr value)
{
    return reinterpret_cast<HANDLE>(value);
}

// The whole of any file: the lock covers bytes not yet written too.
constexpr DWORD kAll = MAXDWORD;

} // namespace

void LockedAppend::fail()
{
    m_error = qt_error_string(int(GetLastError()));
}

bool LockedAppend::open(const QString &path)
{
    close();
    m_error.clear();
    const QString native = QDir::toNativeSeparators(path);
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail();
        return false;
    }
    OVERLAPPED at {};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, kAll, kAll, &at)) {
        fail();
        CloseHandle(h);
        return false;
    }
    m_handle = reinterpret_cast<qintptr>(h);
    return true;
}

bool LockedAppend::isOpen() const
{
    return m_handle != -1;
}

void LockedAppend::close()
{
    if (m_handle == -1)
        return;
    OVERLAPPED at {};
    UnlockFileEx(handleOf(m_handle), 0, kAll, kAll, &at);
    CloseHandle(handleOf(m_handle));
    m_handle = -1;
}

qint64 LockedAppend::size()
{
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(handleOf(m_handle), &size)) {
        fail();
        return -1;
    }
    return qint64(size.QuadPart);
}

char LockedAppend::lastByte()
{
    const qint64 end = size();
    if (end <= 0)
        return 0;
    OVERLAPPED at {};
    at.Offset = DWORD(quint64(end - 1) & 0xffffffffu);
    at.OffsetHigh = DWORD(quint64(end - 1) >> 32);
    char last = 0;
    DWORD read = 0;
    if (!ReadFile(handleOf(m_handle), &last, 1, &read, &at) || read != 1)
        return 0;
    return last;
}

qint64 LockedAppend::append(const char *data, qint64 count)
{
    m_error.clear();
    // The end as it is now, under the lock: nobody else can move it.
    LARGE_INTEGER zero {};
    if (!SetFilePointerEx(handleOf(m_handle), zero, nullptr, FILE_END)) {
        fail();
        return -1;
    }
    DWORD written = 0;
    if (!WriteFile(handleOf(m_handle), data, DWORD(count), &written, nullptr)) {
        fail();
        return written > 0 ? qint64(written) : -1;
    }
    return qint64(written);
}

bool LockedAppend::truncate(qint64 size)
{
    LARGE_INTEGER at {};
    at.QuadPart = size;
    if (!SetFilePointerEx(handleOf(m_handle), at, nullptr, FILE_BEGIN) || !SetEndOfFile(handleOf(m_handle))) {
        fail();
        return false;
    }
    return true;
}

} // namespace vbfleet

#include "services/FolderCallsWin.h"

#include "services/FileSystemCalls.h"

#include <QDir>

#include <windows.h>

namespace vbfleet::folder_calls {

namespace {

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

quint64 joined(DWORD high, DWORD low)
{
    return (quint64(high) << 32) | low;
}

// FILETIME of 1970-01-01 in milliseconds.
constexpr qint64 kEpochMs = 11644473600000;

} // namespace

bool isMissingError(unsigned long error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
        || error == ERROR_BAD_PATHNAME || error == ERROR_DIRECTORY || error == ERROR_INVALID_DRIVE
        || error == ERROR_NO_MORE_FILES;
}

ListingResult listFolder(const QString &path, QList<ListedName> &names)
{
    QString pattern = path;
    if (!pattern.endsWith(u'/') && !pattern.endsWith(u'\\'))
        pattern += u'\\';
    pattern += u'*';
    const std::wstring native = nativePath(pattern);
    WIN32_FIND_DATAW data;
    noteFileSystemCall(FileSystemCall::Listing);
    const HANDLE find = FindFirstFileExW(native.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return isMissingError(GetLastError()) ? ListingResult::Missing : ListingResult::Unreadable;
    do {
        const wchar_t *name = data.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)))
            continue;
        names.append(ListedName {QString::fromWCharArray(name), quint32(data.dwFileAttributes),
                                 joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
                                 joined(data.nFileSizeHigh, data.nFileSizeLow)});
    } while (FindNextFileW(find, &data));
    // The large fetch fills a buffer that the further entries come from: a
    // listing that ends early (a share gone meanwhile) is not a whole one.
    const DWORD error = GetLastError();
    FindClose(find);
    return error == ERROR_NO_MORE_FILES ? ListingResult::Listed : ListingResult::Unreadable;
}

std::optional<qint64> secondsOf(quint64 lastWrite)
{
    // A zero time is no time to Qt; beyond the signed range there is no date.
    if (lastWrite == 0 || lastWrite > quint64(INT64_MAX))
        return std::nullopt;
    const qint64 ms = qint64(lastWrite / 10000) - kEpochMs;
    return ms / 1000;
}

OpenRead openAndRead(const QString &path, qint64 expected, qint64 maxBytes)
{
    OpenRead result;
    const std::wstring native = nativePath(path);
    noteFileSystemCall(FileSystemCall::Open);
    // Others may write the file meanwhile (the IDE has it open).
    const HANDLE file
        = CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        result.error = GetLastError();
        return result;
    }
    result.opened = true;
    // One byte more than the listing gave tells in the same call that the
    // end was reached.
    QByteArray bytes;
    bytes.resize(qsizetype(qBound<qint64>(0, expected, maxBytes) + 1));
    qsizetype done = 0;
    for (;;) {
        const qsizetype room = bytes.size() - done;
        const DWORD ask = DWORD(qMin<qsizetype>(room, 1 << 30));
        DWORD got = 0;
        noteFileSystemCall(FileSystemCall::Read);
        if (!ReadFile(file, bytes.data() + done, ask, &got, nullptr)) {
            CloseHandle(file);
            return result;
        }
        done += qsizetype(got);
        if (done > maxBytes) {
            CloseHandle(file);
            return result;
        }
        if (got < ask)
            break;
        // The file grew since it was listed.
        if (done == bytes.size())
            bytes.resize(qMin<qsizetype>(bytes.size() * 2, qsizetype(maxBytes) + 1));
    }
    CloseHandle(file);
    bytes.truncate(done);
    result.content = std::move(bytes);
    return result;
}

} // namespace vbfleet::folder_calls

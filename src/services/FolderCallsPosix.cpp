#include "services/FolderCallsPosix.h"

#include "services/FileSystemCalls.h"
#include "services/FolderListing.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/sysmacros.h>
#endif

namespace vbfleet::folder_calls {

namespace {

// A call the tests have told to fail: errno set, and no call made.
bool failed(FileSystemCall call)
{
    if (const int error = fileSystemCallFailure(call)) {
        errno = error;
        return true;
    }
    return false;
}

#ifdef __linux__
// Whether the attributes a lookup of a name brings along may be taken as
// they are, with no second round trip to ask for them again. A FUSE share
// sends them with its answer to the lookup; on a local disk they are the
// disk's. NFS and the like revalidate attributes apart from names and may
// hold old ones, so there a name's time is asked for as stat() asks.
// By device, from the system's table of mounts, read again when a device
// it did not know turns up.
bool attributesOfDevice(dev_t device)
{
    static std::mutex mutex;
    static std::unordered_map<dev_t, bool> known;
    const std::lock_guard lock(mutex);
    if (const auto it = known.find(device); it != known.end())
        return it->second;
    if (FILE *mounts = std::fopen("/proc/self/mountinfo", "re")) {
        char line[4096];
        while (std::fgets(line, sizeof line, mounts)) {
            unsigned major = 0, minor = 0;
            if (std::sscanf(line, "%*u %*u %u:%u", &major, &minor) != 2)
                continue;
            const char *dash = std::strstr(line, " - ");
            if (!dash)
                continue;
            char type[64] = {};
            if (std::sscanf(dash + 3, "%63s", type) != 1)
                continue;
            static const char *const kRevalidating[]
                = {"nfs",  "nfs4",   "cifs", "smb3",  "smbfs",  "9p",    "ceph",    "afs",
                   "coda", "lustre", "gfs2", "ocfs2", "vboxsf", "ncpfs", "orangefs"};
            bool carries = true;
            for (const char *name : kRevalidating)
                carries = carries && std::strcmp(type, name) != 0;
            known.emplace(makedev(major, minor), carries);
        }
        std::fclose(mounts);
    }
    // A device no mount names (a btrfs subvolume) is a local one.
    return known.emplace(device, true).first->second;
}

bool attributesComeWithLookups(dev_t device)
{
    // Nearly every lookup of a pass is on the device of the one before:
    // answered on the thread, without the lock that the threads share.
    thread_local dev_t lastDevice = 0;
    thread_local bool lastAnswer = false;
    thread_local bool haveLast = false;
    if (haveLast && lastDevice == device)
        return lastAnswer;
    const bool answer = attributesOfDevice(device);
    lastDevice = device;
    lastAnswer = answer;
    haveLast = true;
    return answer;
}

// fstatat, taking the attributes the lookup of name brought where they can
// be trusted: on a share without caching, a stat is otherwise a lookup and
// a second round trip for the same attributes.
bool statAt(int folder, const char *name, int flags, struct stat &st)
{
    struct statx sx;
    if (::statx(folder, name, flags | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE, &sx) != 0)
        return false;
    if (!attributesComeWithLookups(makedev(sx.stx_dev_major, sx.stx_dev_minor)))
        return ::fstatat(folder, name, &st, flags) == 0;
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_mode = sx.stx_mode;
    st.st_size = off_t(sx.stx_size);
    st.st_mtim.tv_sec = sx.stx_mtime.tv_sec;
    st.st_mtim.tv_nsec = sx.stx_mtime.tv_nsec;
    return true;
}
#else
bool statAt(int folder, const char *name, int flags, struct stat &st)
{
    return ::fstatat(folder, name, &st, flags) == 0;
}
#endif

} // namespace

bool statPath(const QString &path, struct stat &st)
{
    noteFileSystemCall(FileSystemCall::Lookup);
    if (failed(FileSystemCall::Lookup))
        return false;
    // Nearly every path is plain ASCII: encoded on the stack.
    char buffer[512];
    const qsizetype size = path.size();
    if (size < qsizetype(sizeof buffer)) {
        const QChar *p = path.constData();
        qsizetype i = 0;
        for (; i < size && p[i].unicode() < 0x80; ++i)
            buffer[i] = char(p[i].unicode());
        if (i == size) {
            buffer[size] = 0;
            return statAt(AT_FDCWD, buffer, 0, st);
        }
    }
    return statAt(AT_FDCWD, QFile::encodeName(path).constData(), 0, st);
}

bool statIn(int handle, std::string_view folder, std::string_view name, const char *nameText, struct stat &st)
{
    noteFileSystemCall(FileSystemCall::Lookup);
    if (failed(FileSystemCall::Lookup))
        return false;
    if (handle >= 0)
        return statAt(handle, nameText, 0, st);
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return statAt(AT_FDCWD, path.c_str(), 0, st);
}

int openFolder(const char *path)
{
    noteFileSystemCall(FileSystemCall::Open);
    if (failed(FileSystemCall::Open))
        return -1;
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void close(int handle)
{
    ::close(handle);
}

namespace {
std::optional<QByteArray> readOpen(int fd, qint64 size)
{
    QByteArray bytes;
    bytes.resize(qsizetype(size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}
} // namespace

OpenRead openAndRead(int folder, const char *name, qint64 maxBytes)
{
    OpenRead result;
    noteFileSystemCall(FileSystemCall::Open);
    // O_NONBLOCK keeps a FIFO that was swapped in from blocking the open.
    const int fd = failed(FileSystemCall::Open) ? -1 : ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    // The open looked the name up: its attributes came with it.
    struct stat st;
    if (statAt(fd, "", AT_EMPTY_PATH, st)) {
        result.opened = true;
        result.regular = S_ISREG(st.st_mode);
        result.time = qint64(st.st_mtime);
        if (result.regular && st.st_size <= maxBytes) {
            noteFileSystemCall(FileSystemCall::Read);
            if (!failed(FileSystemCall::Read))
                result.content = readOpen(fd, st.st_size);
        }
    }
    ::close(fd);
    return result;
}

namespace {
bool listDir(DIR *dir, FolderListing &entries)
{
    while (const dirent *entry = ::readdir(dir))
        entries.addEntry(entry->d_name, entry->d_type == DT_DIR);
    ::closedir(dir);
    return true;
}
} // namespace

#if defined(__linux__) && defined(__GLIBC__)
bool listOpenFolder(int handle, FolderListing &entries)
{
    noteFileSystemCall(FileSystemCall::Listing);
    if (failed(FileSystemCall::Listing))
        return false;
    alignas(8) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(handle, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t at = 0; at < n;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + at);
            at += entry->d_reclen;
            entries.addEntry(entry->d_name, entry->d_type == DT_DIR);
        }
    }
}
#else
bool listOpenFolder(int handle, FolderListing &entries)
{
    noteFileSystemCall(FileSystemCall::Listing);
    if (failed(FileSystemCall::Listing))
        return false;
    const int second = ::dup(handle);
    if (second < 0)
        return false;
    DIR *dir = ::fdopendir(second);
    if (!dir) {
        ::close(second);
        return false;
    }
    return listDir(dir, entries);
}
#endif

bool listFolder(const QString &path, FolderListing &entries)
{
    noteFileSystemCall(FileSystemCall::Listing);
    if (failed(FileSystemCall::Listing))
        return false;
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    return dir && listDir(dir, entries);
}

} // namespace vbfleet::folder_calls

// The least work an out-of-date check of a compile list can do: read each
// project file once and stat each distinct value it names once, with the
// rule of the evaluation (the project file to the minute, its files to the
// second). A name missing as written is looked for as Windows finds it: its
// folder is listed, once per folder for the whole run, and the name matched
// without regard to letter case (ASCII only; real trees rarely need more).
// "." and ".." are taken out of paths before any call, as Windows does. No
// decoding, no sharing between projects beyond the listings. Prints the
// out-of-date project paths, one per line.
//
//     vbfleet-lowerbound LIST [THREADS]     default: the processors it may run on
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

std::string_view trimSpaces(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

bool containsNoCase(std::string_view line, std::string_view word)
{
    if (line.size() < word.size())
        return false;
    for (size_t i = 0; i + word.size() <= line.size(); ++i) {
        if (strncasecmp(line.data() + i, word.data(), word.size()) == 0)
            return true;
    }
    return false;
}

std::string valueOf(std::string_view line)
{
    const size_t eq = line.find('=');
    std::string value(eq == std::string_view::npos ? line : line.substr(eq + 1));
    std::erase(value, '"');
    return value;
}

// folder/path with "\\" as "/", and "." and ".." taken out of the text.
std::string resolved(const std::string &folder, std::string path)
{
    for (char &c : path)
        if (c == '\\')
            c = '/';
    std::string joined = path.starts_with('/') ? path : folder + '/' + path;
    std::string full;
    full.reserve(joined.size());
    size_t at = 0;
    while (at < joined.size()) {
        size_t end = joined.find('/', at);
        if (end == std::string::npos)
            end = joined.size();
        const std::string_view part(joined.data() + at, end - at);
        if (part == "..") {
            const size_t slash = full.rfind('/');
            full.resize(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".") {
            full.append(1, '/').append(part);
        }
        at = end + 1;
    }
    return full.empty() ? std::string("/") : full;
}

// A folder's names, read once for the whole run by the first thread that
// needs them.
struct Listing {
    std::once_flag once;
    bool read = false;
    // By the name in lower case: of several spellings, the first in byte order.
    std::unordered_map<std::string, std::string> names;
};

std::string lowered(std::string_view name)
{
    std::string lower(name);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Shared by all threads, in shards so that they seldom wait on each other.
struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<Listing>> listings;
};
constexpr size_t kShards = 64;
Shard g_shards[kShards];

// folderHandle, when not -1, is the folder open already: read through it.
const Listing &listingOf(const std::string &folder, int folderHandle = -1)
{
    Listing *listing = nullptr;
    {
        Shard &shard = g_shards[std::hash<std::string>()(folder) % kShards];
        const std::lock_guard lock(shard.mutex);
        std::unique_ptr<Listing> &slot = shard.listings[folder];
        if (!slot)
            slot = std::make_unique<Listing>();
        listing = slot.get();
    }
    std::call_once(listing->once, [&] {
        DIR *dir = nullptr;
        if (folderHandle >= 0) {
            const int handle = ::dup(folderHandle);
            dir = handle >= 0 ? ::fdopendir(handle) : nullptr;
            if (dir == nullptr && handle >= 0)
                ::close(handle);
        } else {
            dir = ::opendir(folder.c_str());
        }
        if (dir == nullptr)
            return;
        listing->read = true;
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const auto [it, added] = listing->names.try_emplace(lowered(entry->d_name), entry->d_name);
            if (!added && it->second > entry->d_name)
                it->second = entry->d_name;
        }
        ::closedir(dir);
    });
    return *listing;
}

// The path as the disk spells it, each component that is missing as written
// matched without regard to case in its folder's listing; empty when there
// is no such path. `stat` gets what a stat of the path gave, or of the name
// found for it.
std::string lookUp(const std::string &path, struct stat &st, int depth = 0, bool missing = false)
{
    // A folder whose listing failed is known to be missing as written.
    if (!missing) {
        if (::stat(path.c_str(), &st) == 0)
            return path;
        if (errno != ENOENT && errno != ENOTDIR)
            return std::string();
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || depth > 64)
        return std::string();
    std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string_view name(path.data() + slash + 1, path.size() - slash - 1);
    const Listing *listing = &listingOf(folder);
    if (!listing->read) {
        // The folder itself is missing as written.
        struct stat folderStat;
        folder = lookUp(folder, folderStat, depth + 1, true);
        if (folder.empty() || !S_ISDIR(folderStat.st_mode))
            return std::string();
        listing = &listingOf(folder);
    }
    const auto match = listing->names.find(lowered(name));
    if (match == listing->names.end())
        return std::string();
    std::string found = (folder == "/" ? std::string() : folder) + '/' + match->second;
    if (::stat(found.c_str(), &st) != 0)
        return std::string();
    return found;
}

// When the local minute that holds t began: it grows with t, also in the
// hour that repeats when daylight saving ends.
long long minuteOf(time_t t)
{
    struct tm local;
    localtime_r(&t, &local);
    long long intoMinute = (static_cast<long long>(t) + local.tm_gmtoff) % 60;
    if (intoMinute < 0)
        intoMinute += 60;
    return static_cast<long long>(t) - intoMinute;
}

// A name without separators in the project's folder, through the folder's
// handle: no walk of the whole path. Found as lookUp finds it.
bool lookUpIn(int folderHandle, const std::string &folder, const std::string &name, struct stat &st)
{
    if (::fstatat(folderHandle, name.c_str(), &st, 0) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    const Listing &listing = listingOf(folder, folderHandle);
    const auto match = listing.names.find(lowered(name));
    return match != listing.names.end() && ::fstatat(folderHandle, match->second.c_str(), &st, 0) == 0;
}

bool plainName(std::string_view value)
{
    return value.find_first_of("/\\") == std::string_view::npos && value != "." && value != "..";
}

// The project's folder stays open while its names are looked up.
struct OpenFolder {
    int handle = -1;
    ~OpenFolder()
    {
        if (handle >= 0)
            ::close(handle);
    }
};

bool outOfDate(const std::string &listed)
{
    struct stat st;
    std::string project = listed;
    OpenFolder here;
    int fd = -1;
    if (const size_t slash = listed.rfind('/'); slash != std::string::npos && slash > 0) {
        here.handle = ::open(listed.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (here.handle >= 0)
            fd = ::openat(here.handle, listed.c_str() + slash + 1, O_RDONLY | O_CLOEXEC);
    } else {
        fd = ::open(listed.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0 && errno == ENOENT && listed.starts_with('/')) {
        project = lookUp(resolved(std::string(), listed), st);
        fd = project.empty() ? -1 : ::open(project.c_str(), O_RDONLY | O_CLOEXEC);
        if (here.handle >= 0 && project.rfind('/') != listed.rfind('/')) {
            ::close(here.handle); // another folder: its names go by their paths
            here.handle = -1;
        }
    }
    if (fd < 0)
        return false; // missing: no mark
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const time_t projectTime = st.st_mtime;
    std::string content(size_t(st.st_size), '\0');
    const ssize_t n = ::read(fd, content.data(), content.size());
    ::close(fd);
    content.resize(n > 0 ? size_t(n) : 0);

    const size_t slash = project.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : project.substr(0, slash);
    std::string outFolder, exeName;
    std::vector<std::string_view> values;
    std::string_view text(content);
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (containsNoCase(line, "Path32"))
            outFolder = valueOf(line);
        if (containsNoCase(line, "ExeName32"))
            exeName = valueOf(line);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view value = line.substr(eq + 1);
        if (const size_t semi = value.find(';'); semi != std::string_view::npos)
            value = value.substr(semi + 1);
        value = trimSpaces(value);
        if (!value.empty() && value.find('"') == std::string_view::npos)
            values.push_back(value);
    }
    if (outFolder.empty())
        outFolder.assign(1, '.');
    if (exeName.empty() || lookUp(resolved(folder, outFolder + '/' + exeName), st).empty() || !S_ISREG(st.st_mode))
        return true;
    const time_t exeTime = st.st_mtime;
    if (minuteOf(projectTime) > minuteOf(exeTime))
        return true;
    std::unordered_set<std::string_view> seen;
    for (std::string_view value : values) {
        if (!seen.insert(value).second)
            continue;
        const bool found = here.handle >= 0 && plainName(value)
            ? lookUpIn(here.handle, folder, std::string(value), st)
            : !lookUp(resolved(folder, std::string(value)), st).empty();
        if (found && S_ISREG(st.st_mode) && st.st_mtime > exeTime)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LIST [THREADS]\n", argv[0]);
        return 2;
    }
    std::ifstream list(argv[1], std::ios::binary);
    if (!list) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> projects;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0)
            projects.push_back(line.substr(0, eq));
    }

    cpu_set_t cpus;
    int threads = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    if (argc > 2)
        threads = std::max(1, std::atoi(argv[2]));
    std::vector<char> marked(projects.size(), 0);
    std::atomic<size_t> next {0};
    const auto work = [&] {
        for (size_t i = next++; i < projects.size(); i = next++)
            marked[i] = outOfDate(projects[i]);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();

    std::string out;
    bool any = false;
    for (size_t i = 0; i < projects.size(); ++i) {
        if (marked[i]) {
            out += projects[i] + '\n';
            any = true;
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return any ? 1 : 0;
}

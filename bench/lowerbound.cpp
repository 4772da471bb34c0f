// The least work an out-of-date check of a compile list can do: read each
// project file once and stat each distinct value it names once, with the
// rule of the evaluation (the project file to the minute, its files to the
// second). No letter-case resolution, no decoding, no sharing between
// projects. Prints the out-of-date project paths, one per line.
//
//     vbfleet-lowerbound LIST [THREADS]     default: the processors it may run on
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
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

std::string resolved(const std::string &folder, std::string path)
{
    for (char &c : path)
        if (c == '\\')
            c = '/';
    if (path.starts_with('/'))
        return path;
    std::string full;
    full.reserve(folder.size() + 1 + path.size());
    full.append(folder).append(1, '/').append(path);
    return full;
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

bool outOfDate(const std::string &project)
{
    const int fd = ::open(project.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false; // missing: no mark
    struct stat st;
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
    if (exeName.empty() || ::stat(resolved(folder, outFolder + '/' + exeName).c_str(), &st) != 0
        || !S_ISREG(st.st_mode))
        return true;
    const time_t exeTime = st.st_mtime;
    if (minuteOf(projectTime) > minuteOf(exeTime))
        return true;
    std::unordered_set<std::string_view> seen;
    for (std::string_view value : values) {
        if (!seen.insert(value).second)
            continue;
        if (::stat(resolved(folder, std::string(value)).c_str(), &st) == 0 && S_ISREG(st.st_mode)
            && st.st_mtime > exeTime)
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

// fakevb.exe: the stand-in compiler as a plain Windows program, built with
// the mingw cross compiler alone (no Qt), so that starting a Windows compiler
// through Wine can be tried and tested on machines without a Windows Qt.
//
//     fakevb.exe <project.vbp> /make /out <outputfile> [/outdir <folder>] [/d <constants>]
//
// It does what fakevb does with a project, for the directives that matter
// there: fail, say TEXT, lines N, sleep MS, exitcode N and cmdline FILE
// (see fakevb.cpp). Text stays in the system's ANSI code page, as the real
// compiler's does: "say" lines go to the output byte for byte.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::wstring widen(const std::string &bytes)
{
    // The conversion call reports an error for a length of zero, so empty input is answered here.
    if (bytes.empty())
        return std::wstring();
    // The first call only measures, the second fills the buffer. As the length is passed
    // explicitly, n counts no terminator.
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), text.data(), n);
    return text;
}

// Reports use the default ANSI code page, where a character it lacks becomes a substitute. The
// "cmdline" file asks for UTF-8 instead.
std::string narrow(const std::wstring &text, UINT codePage = CP_ACP)
{
    if (text.empty())
        return std::string();
    const int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// Appends to content, so the caller passes an empty string. On a read error part of the file may
// already be in it.
bool readFile(const std::wstring &path, std::string &content)
{
    FILE *file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, n);
    // A read of zero bytes means either end of file or an error; this tells them apart.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool writeFile(const std::wstring &path, const std::string &content)
{
    // Binary mode keeps the CR LF of the report from turning into CR CR LF.
    FILE *file = _wfopen(path.c_str(), L"wb");
    if (!file) {
        std::fwprintf(stderr, L"fakevb: cannot write '%ls'\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // Closing comes first in the condition, so the file is closed after a short write too, and an
    // error while flushing the last bytes counts as failure.
    return std::fclose(file) == 0 && ok;
}

// CR, LF and CR LF each end one line: "a\r\n\r\nb" gives "a", "" and "b". A final line end adds no
// empty line.
std::vector<std::string> splitLines(const std::string &content)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Folds ASCII letters only and keeps the length, so positions found in the folded copy also fit
// the original line.
std::string lower(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// As vbfleet reads a project: a line naming the key anywhere, the value after
// "=" with its quotes removed.
std::string valueOf(const std::string &line)
{
    // For example, ExeName32="Tool.exe" gives Tool.exe. Spaces stay, and a line without an equals
    // sign is returned whole, less its quotes.
    const size_t eq = line.find('=');
    std::string value = eq == std::string::npos ? line : line.substr(eq + 1);
    std::string unquoted;
    for (char c : value) {
        if (c != '"')
            unquoted += c;
    }
    return unquoted;
}

bool isAbsolute(const std::wstring &path)
{
    return (path.size() >= 2 && path[1] == L':') || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

std::wstring fullPath(const std::wstring &path)
{
    wchar_t buffer[32768];
    const DWORD n = GetFullPathNameW(path.c_str(), DWORD(std::size(buffer)), buffer, nullptr);
    // On success n excludes the terminator; for a buffer that is too small it is the size needed,
    // and on failure zero. In both bad cases the path goes back unchanged.
    return n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : path;
}

std::wstring folderOf(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L"\\/");
    // The slash is cut off, so C:\a.vbp gives "C:". resolve() puts a backslash back when it joins.
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring resolve(const std::wstring &folder, const std::wstring &path)
{
    // With folder C:\P, "..\out\a.exe" becomes C:\out\a.exe. The target need not exist.
    return fullPath(isAbsolute(path) ? path : folder + L"\\" + path);
}

void makeFolders(const std::wstring &folder)
{
    // The search starts after a drive root such as "C:\". For C:\a\b the loop creates C:\a and the
    // last call C:\a\b. Results are ignored because an existing folder also counts as an error; a
    // real failure shows when the executable is written.
    for (size_t at = folder.find_first_of(L"\\/", 3); at != std::wstring::npos;
         at = folder.find_first_of(L"\\/", at + 1))
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // After the output file the IDE's options come as pairs, in any order.
    bool usable = argc >= 5 && argc % 2 == 1 && argv[1][0] != L'\0' && argv[4][0] != L'\0'
        && _wcsicmp(argv[2], L"/make") == 0 && _wcsicmp(argv[3], L"/out") == 0;
    std::wstring outDir;
    // Of several /outdir options the last wins. The value after /d is skipped, and an unknown
    // option ends the loop.
    for (int i = 5; usable && i + 1 < argc; i += 2) {
        if (_wcsicmp(argv[i], L"/outdir") == 0)
            outDir = argv[i + 1];
        else if (_wcsicmp(argv[i], L"/d") != 0)
            usable = false;
    }
    if (!usable) {
        std::fputws(
            L"fakevb: usage: fakevb <project.vbp> /make /out <outputfile> [/outdir <folder>] [/d <constants>]\n",
            stderr);
        // Nothing has been written to disk at this point.
        return 2;
    }
    const std::wstring project = fullPath(argv[1]);
    const std::wstring output = argv[4];
    const std::wstring projectFolder = folderOf(project);

    std::string content;
    if (!readFile(project, content)) {
        writeFile(output, "Cannot open project '" + narrow(project) + "'.\r\n");
        return 1;
    }

    bool fail = false;
    int sleepMs = 0;
    int exitCode = -1;
    // A separate flag is needed because a directive may ask for any number, -1 and 0 included.
    bool exitCodeGiven = false;
    std::string folder = ".";
    std::string exeName;
    std::vector<std::string> lines;
    for (const std::string &line : splitLines(content)) {
        const std::string folded = lower(line);
        if (folded.rfind("'fakevb:", 0) == 0) {
            // Skips the eight characters of the prefix. The original line is cut, not the folded
            // one, so a "say" text keeps its case.
            std::string rest = line.substr(8);
            while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t'))
                rest.erase(0, 1);
            const size_t end = rest.find_first_of(" \t");
            const std::string keyword = lower(rest.substr(0, end));
            // Just one separator is dropped: "say" followed by three spaces and "hi" leaves two
            // spaces before "hi".
            const std::string argument = end == std::string::npos ? std::string() : rest.substr(end + 1);
            if (keyword == "fail") {
                fail = true;
            } else if (keyword == "say") {
                lines.push_back(argument);
            } else if (keyword == "lines") {
                // Text that is not a number counts as 0, so no lines are added.
                const int count = std::atoi(argument.c_str());
                for (int i = 1; i <= count; ++i) {
                    const std::string message = "Message " + std::to_string(i) + " of " + std::to_string(count);
                    lines.push_back(i % 3 == 1 ? message : i % 3 == 2 ? "  " + message + "  " : "\t" + message);
                    if (i < count)
                        lines.emplace_back(i % 2 == 1 ? "" : "   ");
                }
            } else if (keyword == "sleep") {
                sleepMs = std::atoi(argument.c_str());
            } else if (keyword == "exitcode") {
                exitCode = std::atoi(argument.c_str());
                exitCodeGiven = true;
            } else if (keyword == "cmdline") {
                // Written while the project is still being read, hence before any sleep and even
                // if the build then fails.
                writeFile(resolve(projectFolder, widen(argument)), narrow(GetCommandLineW(), CP_UTF8));
            } else {
                std::fprintf(stderr, "fakevb: unknown directive '%s'\n", line.c_str());
            }
            // Directive lines skip the key checks below, so a "say" text that mentions Path32 does
            // not change the folder.
            continue;
        }
        if (folded.find("path32") != std::string::npos)
            folder = valueOf(line);
        if (folded.find("exename32") != std::string::npos)
            exeName = valueOf(line);
    }
    // An empty Path32 would otherwise make the joined path start with a backslash, which resolve()
    // takes as absolute and places at the drive's root.
    if (folder.empty())
        folder = ".";
    if (sleepMs > 0)
        Sleep(DWORD(sleepMs));

    // An /outdir folder replaces Path32, and both are relative to the project's folder. With the
    // project in C:\P\a, a Path32 of ..\bin and the name Tool.exe give C:\P\bin\Tool.exe.
    const std::wstring exe = outDir.empty() ? resolve(projectFolder, widen(folder) + L"\\" + widen(exeName))
                                            : resolve(projectFolder, outDir + L"\\" + widen(exeName));
    int code = 0;
    bool build = false;
    // Tested before "fail", so a project without a name gets this message in either case, and exe,
    // then just a folder, is not used.
    if (exeName.find_first_not_of(" \t") == std::string::npos) {
        lines.push_back("No executable name in project '" + narrow(project) + "'.");
        code = 1;
    } else if (fail) {
        lines.emplace_back("Compile error in File 'frmMain.frm', Line 12 : Variable not defined");
        lines.push_back("Build of '" + narrow(exe) + "' failed.");
        code = 1;
    } else {
        lines.push_back("Build of '" + narrow(exe) + "' succeeded.");
        build = true;
    }

    // The executable comes first: once the report says "succeeded", it exists.
    if (build) {
        makeFolders(folderOf(exe));
        // A failure here ends the run without a report, and an "exitcode" directive has no effect.
        if (!writeFile(exe, "fake executable of " + narrow(project) + "\r\n"))
            return 1;
    }
    std::string report;
    for (const std::string &line : lines)
        report += line + "\r\n";
    if (!writeFile(output, report))
        return 1;
    // The directive's code overrides both success and failure of the build, but not the early
    // returns above.
    return exitCodeGiven ? exitCode : code;
}

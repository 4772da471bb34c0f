#pragma once

#include <string_view>

namespace vbfleet {

// For the window's program: true when the first argument asks for the
// command-line mode. Only the first one counts: anything else, "a.bset --x"
// included, is the name of a compile list for the window.
inline bool isBatchCommandLine(int argc, char **argv)
{
    if (argc < 2 || argv == nullptr || argv[1] == nullptr)
        return false;
    const std::string_view first(argv[1]);
    for (std::string_view option : {"--status", "--build", "--order", "--plan", "--help", "--version", "-h", "-v"}) {
        if (first == option)
            return true;
    }
    return false;
}

// The command-line mode: --status, --build, --order and --plan on a compile list, without a
// window or a display. Creates its own QCoreApplication. Returns the
// process's exit status: 0 nothing (left) to compile, 1 something is, 2 a
// usage error.
int runCommandLine(int argc, char **argv);

} // namespace vbfleet

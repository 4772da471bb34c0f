#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vbfleet {
struct Config;
}

namespace vbfleet::cli {

// Exit statuses, after make -q: 0 up to date, 1 work left, 2 cannot tell.
inline constexpr int kClean = 0;
inline constexpr int kNeedsCompile = 1;
inline constexpr int kUsage = 2;
// The projects were handled, but compile.log lacks some of their lines.
inline constexpr int kLogNotWritten = 3;
inline constexpr int kGoOn = -1;

struct Options {
    enum class Mode { Status, Build, Order, Plan };
    Mode mode = Mode::Status;
    QString list;
    bool json = false;
    bool why = false;
    // Whether references are inputs: --references or --no-references, else
    // the setting "CheckReferences" (see applySettings).
    bool references = false;
    std::optional<bool> referencesGiven;
    bool all = false;
    QString compiler; // from --compiler; empty = the stored "VBPath"
    int jobs = 0; // 0 = the stored "Jobs"
    int timeout = -1; // seconds; -1 = the stored "CompileTimeout"
    // With --build: exactly these entries (from --only, in the order given),
    // and the keys of these files (from --only-from).
    QStringList only;
    QStringList onlyFrom;
    // The IDE's options of a run: --define NAME=VALUE (each), --outdir DIR;
    // when not given, the settings "Defines" and "OutDir".
    QStringList defines;
    bool definesGiven = false;
    QString outDir;
    bool outDirGiven = false;
};

// Fills in from the settings what the command line left to them.
void applySettings(Options &options, const vbfleet::Config &config);

// Fills options; returns kGoOn to go on, or the exit status when the
// command line has been answered (help, version) or refused.
int parseOptions(const QStringList &arguments, Options &options);

} // namespace vbfleet::cli

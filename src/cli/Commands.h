#pragma once

namespace vbfleet {
class SettingsStore;
}

namespace vbfleet::cli {

struct Options;

// Each returns the process's exit status.
int runStatus(const Options &options);
int runOrder(const Options &options);
int runBuild(const Options &options, const SettingsStore &settings);

} // namespace vbfleet::cli

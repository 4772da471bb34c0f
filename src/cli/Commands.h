#pragma once

namespace vbfleet {
struct Config;
}

namespace vbfleet::cli {

struct Options;

// Each returns the process's exit status.
int runStatus(const Options &options);
int runOrder(const Options &options);
int runPlan(const Options &options);
int runBuild(const Options &options, const Config &config);

} // namespace vbfleet::cli

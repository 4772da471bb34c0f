#pragma once

#include <QStringList>

#include <optional>

namespace vbfleet {
class ProjectListModel;
}

namespace vbfleet::cli {

struct Options;

// The project files of the entries that --only and --only-from name, each
// once, in build order (each after the named entries it references, also
// through entries that are not named). Keys match as the list matches its
// own. Nothing, with every key not in the list or the file that could not
// be read named on stderr, when one of them is not an entry.
std::optional<QStringList> onlyEntries(const Options &options, const ProjectListModel &list);

} // namespace vbfleet::cli

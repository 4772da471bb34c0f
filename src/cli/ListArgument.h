#pragma once

#include "list/ListDocument.h"

#include <QString>

#include <optional>

namespace vbfleet {
struct EvaluationOptions;
}

namespace vbfleet::cli {

// What a LIST argument holds: the lines of a compile list, or the projects
// of a group file, which stands for them as when the window opens one.
// Nothing, with the reason on stderr, when there is no list to read.
std::optional<ListDocument::Source> readListLines(const QString &path);

// Loads and evaluates the list as the window does. False, with the reason
// on stderr, when there is no list to read.
bool loadList(const QString &path, ListDocument &document, const EvaluationOptions &options);

} // namespace vbfleet::cli

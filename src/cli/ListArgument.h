#pragma once

#include "list/ListDocument.h"

#include <QString>

#include <optional>

namespace vbfleet {
struct EvaluationOptions;
struct PassResult;
} // namespace vbfleet

namespace vbfleet::cli {

// What a LIST argument holds: the lines of a compile list, or the projects
// of a group file, which stands for them as when the window opens one.
// Nothing, with the reason on stderr, when there is no list to read.
std::optional<ListDocument::Source> readListLines(const QString &path);

struct Options;
// The rule's options as the command line chose them.
EvaluationOptions evaluationOptions(const Options &options);

// Loads and evaluates the list as the window does. False, with the reason
// on stderr, when there is no list to read.
bool loadList(const QString &path, ListDocument &document, const EvaluationOptions &options);

// One line on stderr for each folder the pass could not read.
void sayUnreadableFolders(const PassResult &pass);

// Tells the list's own faults as loadList does: false, with the reason on
// stderr, when the list holds more entries than a list can.
bool fitsInList(const ListDocument::Source &source);

} // namespace vbfleet::cli

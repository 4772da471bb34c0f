#pragma once

#include "list/CompileListFile.h"

#include <QList>
#include <QString>

#include <optional>

namespace vbfleet {
class ProjectListModel;
struct EvaluationOptions;
}

namespace vbfleet::cli {

// What a LIST argument holds: the lines of a compile list, or the projects
// of a group file, which stands for them as when the window opens one.
struct ListLines {
    QList<CompileListLine> lines;
    QString folder; // that relative keys are taken from
    std::optional<UndecodedFile> undecodedList;
};

// Nothing, with the reason on stderr, when there is no list to read.
std::optional<ListLines> readListLines(const QString &path);

// Reads the list as the window loads one: the first line of a key makes the
// entry, later lines with that key evaluate it again. False, with the reason
// on stderr, when there is no list to read.
bool loadList(const QString &path, ProjectListModel &list, const EvaluationOptions &options);

} // namespace vbfleet::cli

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vbfleet {

// True for a Visual Basic group file (".vbg", any letter case).
bool isProjectGroup(const QString &path);

// The project files that a group file names in its Project= and
// StartupProject= lines, in file order and each once, resolved against the
// group's folder and found as the evaluation finds files (letter case as on
// disk where the file exists). Nothing when the group cannot be read.
std::optional<QStringList> readProjectGroup(const QString &groupPath);

} // namespace vbfleet

#pragma once

#include "text/TextCodec.h"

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
// *undecoded is set when the group itself had bytes without a character.
std::optional<QStringList> readProjectGroup(const QString &groupPath,
                                            std::optional<UndecodedFile> *undecoded = nullptr);

} // namespace vbfleet

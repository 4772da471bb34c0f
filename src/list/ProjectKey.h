#pragma once

#include <QString>

namespace vbfleet {

// The project file that a relative key of a list in listFolder names; empty
// when the key is a path of its own (absolute, or with a drive or share).
// Lists are written beside the projects they name; the key itself stays as
// written, so that it is saved back the same.
QString projectFileOfKey(const QString &key, const QString &listFolder);

// True when the path needs no folder to name a file. Checked with the common
// case first: a load asks it for every key.
bool isAbsoluteKey(const QString &path);

} // namespace vbfleet

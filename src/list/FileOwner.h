#pragma once

#include "services/Result.h"

#include <QString>

namespace vbfleet {

// Gives the new file behind handle the owner, group and mode of the file at
// target, which it is about to replace, so that a save by someone other than
// the list's owner leaves the list as its owner had it. A failure says why
// the old file must stay. Nothing to do where files carry no owner.
Result keepOwnerOf(const QString &target, int handle);

} // namespace vbfleet

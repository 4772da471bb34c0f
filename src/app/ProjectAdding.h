#pragma once

#include "list/ListDocument.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vbfleet {

// What adding one chosen or dropped file brought to the list.
struct AddedProjects {
    bool added = false; // an entry was added or was there already
    bool full = false; // a project was left out: the list holds no more
    QStringList leftOut; // keys that a compile list cannot hold
};

// Adds a project, or the projects of a group file in the group's order, so
// that the list stays a compile list; evaluate runs on each row added or
// found, since entries are evaluated as they come in.
AddedProjects addProjects(ListDocument &document, const QString &path, const QString &text,
                          const std::function<void(int row)> &evaluate);

} // namespace vbfleet

#pragma once

#include <QList>

namespace vbfleet {

// An order in which every project comes after the projects it depends on.
struct BuildOrder {
    QList<int> order; // every index once; empty when there is a cycle
    QList<int> cycle; // members of one dependency cycle, each depending on the next, the last on the first

    bool hasCycle() const { return !cycle.isEmpty(); }
};

// dependencies[i] holds the indexes that project i depends on (see
// projectDependencies). The list's order is kept except that a project's
// dependencies move to just before it when they stood later, so a list
// without references builds as it stands.
BuildOrder buildOrder(const QList<QList<int>> &dependencies);

} // namespace vbfleet

#pragma once

#include <QList>

namespace vbfleet {

// The projects to compile, split into units that can be built apart: on
// other machines, in any order, at the same time.
struct BuildUnits {
    // Each unit in build order: every project after the projects of the
    // unit it references. Units stand in the list order of their first
    // entries in the list.
    QList<QList<int>> units;
    // Projects that reference one another in a circle, each set in list
    // order; they belong to no unit.
    QList<QList<int>> cycles;
};

// dependencies[i] holds the indexes that project i references (see
// projectDependencies); chosen holds the indexes to compile. Two chosen
// projects share a unit when one references the other, directly or through
// projects that are not chosen: the one referenced must be built first. A
// project that is not chosen joins no unit and joins none together, so two
// projects that only use the same up-to-date library stay apart.
BuildUnits buildUnits(const QList<QList<int>> &dependencies, const QList<int> &chosen);

} // namespace vbfleet

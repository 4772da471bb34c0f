#include "compile/CompileSelection.h"

#include "list/ProjectListModel.h"
#include "project/BuildOrder.h"
#include "project/ProjectReferences.h"

#include <QHash>
#include <QSet>

namespace vbfleet {

namespace {

// The rows the mode takes, in list order.
QList<int> chosenRows(const ProjectListModel &list, CompileMode mode, const QList<int> &selected)
{
    const QSet<int> chosen(selected.cbegin(), selected.cend());
    QList<int> rows;
    for (int row = 0; row < list.count(); ++row) {
        if (mode == CompileMode::All || (mode == CompileMode::Selected && chosen.contains(row))
            || (mode == CompileMode::Needed && !list.entryAt(row).subItem(StatusMark).isEmpty()))
            rows.append(row);
    }
    return rows;
}

} // namespace

QStringList projectsToCompile(const ProjectListModel &list, CompileMode mode, const QList<int> &selected)
{
    QStringList keys;
    for (int row : chosenRows(list, mode, selected))
        keys.append(list.entryAt(row).projectFile());
    return keys;
}

QStringList projectsToCompileWithDependents(const ProjectListModel &list, CompileMode mode, const QList<int> &selected)
{
    QStringList all;
    all.reserve(list.count());
    for (int row = 0; row < list.count(); ++row)
        all.append(list.entryAt(row).projectFile());
    const QList<QList<int>> dependencies = projectDependencies(all);
    QList<QList<int>> dependents(all.size());
    for (int row = 0; row < all.size(); ++row) {
        for (int used : dependencies[row])
            dependents[used].append(row);
    }

    QList<bool> taken(all.size(), false);
    QList<int> pending = chosenRows(list, mode, selected);
    for (int row : std::as_const(pending))
        taken[row] = true;
    while (!pending.isEmpty()) {
        const int row = pending.takeLast();
        for (int user : dependents[row]) {
            if (!taken[user]) {
                taken[user] = true;
                pending.append(user);
            }
        }
    }

    // The rows taken, with their references among themselves, in build order;
    // in a reference cycle the list order stands and the run breaks it.
    QList<int> rows;
    QHash<int, int> indexOf;
    for (int row = 0; row < all.size(); ++row) {
        if (taken[row]) {
            indexOf.insert(row, int(rows.size()));
            rows.append(row);
        }
    }
    QList<QList<int>> among(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (int used : dependencies[rows[i]]) {
            if (const auto it = indexOf.constFind(used); it != indexOf.cend())
                among[i].append(*it);
        }
    }
    const BuildOrder order = buildOrder(among);
    QStringList keys;
    keys.reserve(rows.size());
    if (order.hasCycle()) {
        for (int row : std::as_const(rows))
            keys.append(all[row]);
    } else {
        for (int i : order.order)
            keys.append(all[rows[i]]);
    }
    return keys;
}

} // namespace vbfleet

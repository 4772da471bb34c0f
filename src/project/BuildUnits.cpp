/*
 * Splits the chosen projects into groups with no reference path between them and orders each group
 * for building. Circles are found first, over the whole graph, and their chosen members are taken
 * out of the later steps. Each remaining project is then searched for the chosen ones it reaches,
 * these links are merged in a union-find forest, and each resulting group goes through buildOrder.
 * Project indexes, member numbers and positions within a group are separate numberings, mapped
 * back at the end.
 */
#include "project/BuildUnits.h"

#include "project/BuildOrder.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vbfleet {

namespace {

// The strongly connected components of more than one project (Tarjan's,
// iterative: a chain can be as long as the list).
QList<QList<int>> circles(const QList<QList<int>> &dependencies)
{
    const int count = int(dependencies.size());
    // The order of first visit, -1 while unvisited; low holds the smallest such number known to be
    // reachable inside a component that is still open.
    std::vector<int> index(size_t(count), -1);
    std::vector<int> low(size_t(count), 0);
    std::vector<bool> onStack(size_t(count), false);
    std::vector<int> stack;
    struct Frame {
        int project;
        qsizetype next;
    };
    std::vector<Frame> frames;
    int counter = 0;
    QList<QList<int>> result;
    // Drops indexes outside the list and references of a project to itself, so neither reads past
    // the vectors nor counts as a circle.
    const auto valid = [&](int p, int from) { return p >= 0 && p < count && p != from; };

    for (int root = 0; root < count; ++root) {
        if (index[size_t(root)] >= 0)
            continue;
        frames.push_back({root, 0});
        index[size_t(root)] = low[size_t(root)] = counter++;
        stack.push_back(root);
        onStack[size_t(root)] = true;
        while (!frames.empty()) {
            Frame &top = frames.back();
            // Copied because the push_back below can move the frames and leave top dangling.
            const int p = top.project;
            const QList<int> &deps = dependencies[p];
            if (top.next < deps.size()) {
                const int dep = deps[top.next++];
                if (!valid(dep, p))
                    continue;
                if (index[size_t(dep)] < 0) {
                    index[size_t(dep)] = low[size_t(dep)] = counter++;
                    stack.push_back(dep);
                    onStack[size_t(dep)] = true;
                    frames.push_back({dep, 0});
                } else if (onStack[size_t(dep)]) {
                    // A visited project that has left the stack belongs to a finished component
                    // and must not lower this one.
                    low[size_t(p)] = std::min(low[size_t(p)], index[size_t(dep)]);
                }
                continue;
            }
            frames.pop_back();
            if (!frames.empty()) {
                // Does what a recursive version does after its call returns: the parent learns how
                // far back the child reached.
                const int parent = frames.back().project;
                low[size_t(parent)] = std::min(low[size_t(parent)], low[size_t(p)]);
            }
            // Equality means nothing below p on the stack is reachable, so p and all above it form
            // one component. With 0→1→2→0, project 2 sees 0 and gets low 0, which passes to 1 and
            // 0; only 0 closes, popping 2, 1 and 0.
            if (low[size_t(p)] != index[size_t(p)])
                continue;
            QList<int> component;
            int member = -1;
            do {
                member = stack.back();
                stack.pop_back();
                onStack[size_t(member)] = false;
                component.append(member);
            } while (member != p);
            if (component.size() > 1) {
                std::sort(component.begin(), component.end());
                result.append(component);
            }
        }
    }
    return result;
}

// Halves the path while climbing: with 3→2→1→0, a call for 3 relinks 3 to 1, then arrives at 0. A
// root is its own parent, which ends the loop.
int findRoot(std::vector<int> &parents, int i)
{
    while (parents[size_t(i)] != i) {
        parents[size_t(i)] = parents[size_t(parents[size_t(i)])];
        i = parents[size_t(i)];
    }
    return i;
}

} // namespace

BuildUnits buildUnits(const QList<QList<int>> &dependencies, const QList<int> &chosen)
{
    const int count = int(dependencies.size());
    // 1 chosen, 2 chosen but in a circle; 0 not chosen.
    std::vector<unsigned char> role(size_t(count), 0);
    // Repeated indexes set the same role again and those outside the list are skipped.
    for (int p : chosen) {
        if (p >= 0 && p < count)
            role[size_t(p)] = 1;
    }
    BuildUnits result;
    for (const QList<int> &circle : circles(dependencies)) {
        // Such a circle is not reported, and its members keep role 0, so the search below can
        // still pass through them.
        if (std::none_of(circle.cbegin(), circle.cend(), [&](int p) { return role[size_t(p)] != 0; }))
            continue;
        for (int p : circle) {
            if (role[size_t(p)] != 0)
                role[size_t(p)] = 2;
        }
        result.cycles.append(circle);
    }
    std::sort(result.cycles.begin(), result.cycles.end());

    QList<int> members; // the chosen projects outside circles, in list order
    QHash<int, int> memberOf;
    for (int p = 0; p < count; ++p) {
        if (role[size_t(p)] == 1) {
            memberOf.insert(p, int(members.size()));
            members.append(p);
        }
    }

    // For each member, the members it reaches over references, passing
    // through projects that are not chosen and stopping at chosen ones.
    QList<QList<int>> reaches(members.size());
    // Holds the last member whose search reached a project, so nothing needs clearing between
    // searches.
    std::vector<int> seenBy(size_t(count), -1);
    std::vector<int> pending;
    for (int m = 0; m < int(members.size()); ++m) {
        pending.assign(1, members[m]);
        seenBy[size_t(members[m])] = m;
        while (!pending.empty()) {
            const int p = pending.back();
            pending.pop_back();
            for (int dep : dependencies[p]) {
                if (dep < 0 || dep >= count || seenBy[size_t(dep)] == m)
                    continue;
                seenBy[size_t(dep)] = m;
                // With 0→1→2 and only 0 and 2 chosen, the search passes through 1 and records
                // member 1, which is project 2. A project with role 2 is neither recorded nor
                // passed through.
                if (role[size_t(dep)] == 1)
                    reaches[m].append(memberOf.value(dep));
                else if (role[size_t(dep)] == 0)
                    pending.push_back(dep);
            }
        }
    }

    std::vector<int> parents(size_t(members.size()));
    std::iota(parents.begin(), parents.end(), 0);
    for (int m = 0; m < int(members.size()); ++m) {
        // Merging ignores direction; reaches keeps it for the ordering below.
        for (int other : std::as_const(reaches[m]))
            parents[size_t(findRoot(parents, m))] = findRoot(parents, other);
    }
    // Members of a unit in list order; units by their first member.
    QHash<int, int> unitOfRoot;
    QList<QList<int>> groups;
    for (int m = 0; m < int(members.size()); ++m) {
        const int root = findRoot(parents, m);
        auto it = unitOfRoot.constFind(root);
        if (it == unitOfRoot.cend()) {
            it = unitOfRoot.insert(root, int(groups.size()));
            groups.append(QList<int>());
        }
        groups[*it].append(m);
    }
    for (const QList<int> &group : std::as_const(groups)) {
        QHash<int, int> position;
        for (int i = 0; i < int(group.size()); ++i)
            position.insert(group[i], i);
        QList<QList<int>> among(group.size());
        for (int i = 0; i < int(group.size()); ++i) {
            // Members that reach one another were merged above, so the lookup finds each of them
            // in this group.
            for (int other : std::as_const(reaches[group[i]]))
                among[i].append(position.value(other));
        }
        // Acyclic: a circle through members would have put them in cycles.
        const BuildOrder order = buildOrder(among);
        QList<int> unit;
        unit.reserve(group.size());
        for (int i : order.order)
            unit.append(members[group[i]]);
        result.units.append(unit);
    }
    return result;
}

} // namespace vbfleet

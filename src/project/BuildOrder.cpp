#include "project/BuildOrder.h"

#include <algorithm>
#include <vector>

namespace vbfleet {

BuildOrder buildOrder(const QList<QList<int>> &given)
{
    const qsizetype count = given.size();
    // A project's dependencies are placed in list order too.
    QList<QList<int>> dependencies = given;
    for (QList<int> &deps : dependencies)
        std::sort(deps.begin(), deps.end());
    enum class Mark : unsigned char { New, Open, Done };
    std::vector<Mark> marks(size_t(count), Mark::New);
    // Each project in list order, preceded by those of its dependencies that
    // are not placed yet: a dependency moves forward, nothing else moves.
    // Iterative, since a chain can be as long as the list.
    struct Frame {
        int project;
        qsizetype next; // the next of its dependencies to visit
    };
    std::vector<Frame> stack;
    BuildOrder result;
    result.order.reserve(count);

    for (qsizetype root = 0; root < count; ++root) {
        if (marks[size_t(root)] != Mark::New)
            continue;
        stack.push_back({int(root), 0});
        marks[size_t(root)] = Mark::Open;
        while (!stack.empty()) {
            Frame &top = stack.back();
            const QList<int> &deps = dependencies[top.project];
            if (top.next == deps.size()) {
                marks[size_t(top.project)] = Mark::Done;
                result.order.append(top.project);
                stack.pop_back();
                continue;
            }
            const int dep = deps[top.next++];
            if (dep < 0 || dep >= count || dep == top.project || marks[size_t(dep)] == Mark::Done)
                continue;
            if (marks[size_t(dep)] == Mark::Open) {
                // The projects from dep up to the top each depend on the next,
                // and the top on dep. Shown from the one that stands first.
                auto from = std::find_if(stack.begin(), stack.end(), [&](const Frame &f) { return f.project == dep; });
                for (; from != stack.end(); ++from)
                    result.cycle.append(from->project);
                std::rotate(result.cycle.begin(), std::min_element(result.cycle.begin(), result.cycle.end()),
                            result.cycle.end());
                result.order.clear();
                return result;
            }
            marks[size_t(dep)] = Mark::Open;
            stack.push_back({dep, 0});
        }
    }
    return result;
}

} // namespace vbfleet

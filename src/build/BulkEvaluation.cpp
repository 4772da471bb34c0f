#include "build/BulkEvaluation.h"

#include "build/ProjectEvaluator.h"
#include "list/ProjectListModel.h"
#include "services/FileSystemCache.h"

#include <QDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vbfleet {

bool keysAreAbsolute(const ProjectListModel &list, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        if (!QDir::isAbsolutePath(list.entryAt(row).key))
            return false;
    }
    return true;
}

QString evaluateRows(ProjectListModel &list, int first, int last)
{
    const int count = last - first + 1;
    if (count <= 0)
        return QString();
    std::vector<ProjectStatus> statuses(static_cast<size_t>(count));
    std::atomic<int> next {0};
    // Shared modules and the common output folder are looked up once for all.
    FileSystemCache cache;
    // Each evaluation waits on the file system far more than it computes.
    const auto work = [&] {
        for (int i = next++; i < count; i = next++) {
            const ProjectEntry &entry = list.entryAt(first + i);
            statuses[size_t(i)] = evaluateProject(cache, entry.key, entry.subItem(ExecutableTime));
        }
    };
    const int threads = std::clamp(count / 64, 1, QThread::idealThreadCount());
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &thread : pool)
        thread.join();

    QString lastFolder;
    for (int i = 0; i < count; ++i) {
        list.setStatus(first + i, statuses[size_t(i)]);
        if (statuses[size_t(i)].outcome == ProjectStatus::Outcome::Evaluated)
            lastFolder = statuses[size_t(i)].folder;
    }
    return lastFolder;
}

} // namespace vbfleet

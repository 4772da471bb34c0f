// How long evaluating every project takes, against the floor of the file
// system calls the rule cannot do without, on generated trees of 1000 and
// 10000 projects (20 sources each), and how long the window takes to load
// and evaluate a list of 32767 projects. Caches are warm: every tree is
// walked once before anything is timed, and each figure is the best of the
// repeats.
//
//     bench_refresh [--dir DIR] [--reuse] [--repeats R] [--view K] [--skip-max | --only-max]
//
// --dir keeps the trees in DIR (default: a temporary folder, removed at the
// end); --reuse takes a tree that is already there instead of writing it.
// The 32767-entry load runs in a child process (--only-max), so that its
// peak memory is its own.
#include "BenchUtil.h"
#include "TreeGenerator.h"
#include "WindowFixture.h"

#include "app/ProjectListView.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"
#include "project/ProjectFile.h"
#include "services/PathService.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vbfleet;
using namespace vbfleet::bench;

namespace {

constexpr int kSources = 20;
constexpr double kTargetRatio = 3.0;

struct Options {
    QString dir;
    bool reuse = false;
    int repeats = 3;
    int view = 0;
    bool skipMax = false;
    bool onlyMax = false;
};

// ---------------------------------------------------------------- the floor

// What the rule looks at for one project, worked out before the clock runs.
struct FloorProject {
    std::string vbp;
    std::string exe;
    std::vector<std::string> lookups; // every value the scan looks up, in file order
};

std::string encoded(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

std::vector<FloorProject> planFloor(const QStringList &projects)
{
    std::vector<FloorProject> plan;
    plan.reserve(size_t(projects.size()));
    for (const QString &path : projects) {
        FloorProject p;
        p.vbp = encoded(path);
        const std::optional<QString> content = readProjectFile(path);
        const QString folder = PathService::folderOf(path);
        if (content) {
            p.exe = encoded(readProjectOutput(*content).resolvedPath(folder));
            forEachLine(*content, [&](QStringView line) {
                const QString value = sourceValue(line);
                if (!value.isEmpty())
                    p.lookups.push_back(encoded(resolveAgainst(folder, hostPath(value))));
                return true;
            });
        }
        plan.push_back(std::move(p));
    }
    return plan;
}

qint64 localMinute(time_t t)
{
    struct tm local;
    localtime_r(&t, &local);
    return (qint64(t) + local.tm_gmtoff) / 60;
}

struct FloorResult {
    int stale = 0;
    qint64 calls = 0;
};

// Only the calls: stat of the .vbp, its read, stat of the executable, and a
// stat of each looked-up value until the first one newer than the executable.
FloorResult runFloor(const std::vector<FloorProject> &plan)
{
    FloorResult r;
    std::vector<char> buffer(64 * 1024);
    for (const FloorProject &p : plan) {
        struct stat st;
        ++r.calls;
        if (::stat(p.vbp.c_str(), &st) != 0)
            continue;
        const time_t vbpTime = st.st_mtime;
        const int fd = ::open(p.vbp.c_str(), O_RDONLY | O_CLOEXEC);
        r.calls += 1;
        if (fd < 0)
            continue;
        while (::read(fd, buffer.data(), buffer.size()) > 0)
            ++r.calls;
        ::close(fd);
        r.calls += 2;
        ++r.calls;
        if (::stat(p.exe.c_str(), &st) != 0 || localMinute(vbpTime) > localMinute(st.st_mtime)) {
            ++r.stale;
            continue;
        }
        const time_t exeTime = st.st_mtime;
        for (const std::string &lookup : p.lookups) {
            ++r.calls;
            if (::stat(lookup.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime > exeTime) {
                ++r.stale;
                break;
            }
        }
    }
    return r;
}

// ---------------------------------------------------------------- the figures

template<typename Fn> double bestOf(int repeats, Fn &&fn)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        best = std::min(best, msSince(timer));
    }
    return best;
}

int countMarked(const ProjectListModel &model)
{
    int n = 0;
    for (int row = 0; row < model.count(); ++row)
        n += model.entryAt(row).subItem(StatusMark).isEmpty() ? 0 : 1;
    return n;
}

bool makeTree(const Options &o, const QString &root, int n, GeneratedTree &tree)
{
    TreeOptions options;
    options.root = root;
    options.projects = n;
    options.sources = kSources;
    if (o.reuse && QFile::exists(root + QStringLiteral("/expected.txt"))) {
        // The same names and times as a fresh tree; only the lists are rebuilt.
        tree.root = QDir(root).absolutePath();
        tree.listFile = tree.root + QStringLiteral("/tree.bset");
        for (int p = 1; p <= n; ++p) {
            const QString name = projectName(p);
            const QString vbp = tree.root + u'/' + name + u'/' + name + QStringLiteral(".vbp");
            tree.projects.append(vbp);
            if (stalenessOf(p) != Staleness::None)
                tree.outOfDate.append(vbp);
        }
        std::printf("tree %6d x %d: reused %s\n", n, kSources, qPrintable(tree.root));
        return true;
    }
    QElapsedTimer timer;
    timer.start();
    if (!generateTree(options, tree))
        return false;
    std::printf("tree %6d x %d: %lld files written in %.1f s\n", n, kSources, tree.files, msSince(timer) / 1000);
    return true;
}

// Evaluates every project the way the window does, minus the window.
int coreLoop(const QStringList &projects, std::vector<QString> &exeTimes)
{
    int stale = 0;
    for (qsizetype i = 0; i < projects.size(); ++i) {
        const ProjectStatus s = evaluateProject(projects[i], exeTimes[size_t(i)]);
        exeTimes[size_t(i)] = s.exeTime;
        stale += s.needsCompile() ? 1 : 0;
    }
    return stale;
}

std::unique_ptr<WindowFixture> openWindow(const Options &o)
{
    auto fixture = std::make_unique<WindowFixture>();
    fixture->useStandInCompiler();
    fixture->storeSetting(QStringLiteral("View"), o.view);
    fixture->load();
    if (!QTest::qWaitForWindowExposed(fixture->window.get()))
        std::fprintf(stderr, "window not exposed\n");
    QCoreApplication::processEvents();
    return fixture;
}

void refreshFigures(const Options &o, const QString &base, int n)
{
    GeneratedTree tree;
    if (!makeTree(o, QDir(base).filePath(QStringLiteral("tree-%1").arg(n)), n, tree))
        return;
    const int expected = int(tree.outOfDate.size());

    // Warm the caches: one full walk before anything is timed.
    std::vector<QString> exeTimes(size_t(tree.projects.size()));
    coreLoop(tree.projects, exeTimes);
    const std::vector<FloorProject> plan = planFloor(tree.projects);

    std::unique_ptr<WindowFixture> fixture = openWindow(o);
    frmComp &window = *fixture->window;
    QElapsedTimer loadTimer;
    loadTimer.start();
    window.LoadCompileList(tree.listFile);
    const double loadMs = msSince(loadTimer);
    window.RefreshAllProjects();

    FloorResult floor;
    int coreStale = 0;
    double floorMs = 1e300, coreMs = 1e300, windowMs = 1e300;
    // Round robin, so that all three see the same state of the caches.
    for (int i = 0; i < o.repeats; ++i) {
        floorMs = std::min(floorMs, bestOf(1, [&] { floor = runFloor(plan); }));
        coreMs = std::min(coreMs, bestOf(1, [&] { coreStale = coreLoop(tree.projects, exeTimes); }));
        windowMs = std::min(windowMs, bestOf(1, [&] { window.RefreshAllProjects(); }));
    }
    const int windowStale = countMarked(*window.projectModel());

    std::printf("refresh %6d x %d  floor (POSIX calls)        %8.1f ms  %5.2f us/project  %5.1f calls/project  "
                "marked %d of %d expected\n",
                n, kSources, floorMs, floorMs * 1000 / n, double(floor.calls) / n, floor.stale, expected);
    std::printf("refresh %6d x %d  evaluateProject loop       %8.1f ms  %5.2f us/project  ratio %5.2f x floor [%s]  "
                "marked %d\n",
                n, kSources, coreMs, coreMs * 1000 / n, coreMs / floorMs, verdict(coreMs / floorMs <= kTargetRatio),
                coreStale);
    std::printf("refresh %6d x %d  frmComp::RefreshAllProjects %7.1f ms  %5.2f us/project  ratio %5.2f x floor [%s]  "
                "marked %d\n",
                n, kSources, windowMs, windowMs * 1000 / n, windowMs / floorMs,
                verdict(windowMs / floorMs <= kTargetRatio), windowStale);
    std::printf("load    %6d x %d  frmComp::LoadCompileList    %7.1f ms  (list of %d, warm cache)\n", n, kSources,
                loadMs, window.projectModel()->count());
    std::fflush(stdout);
    fixture->exitWindow();
}

void loadFigures(const Options &o, const QString &base)
{
    const int n = ProjectListModel::kMaxEntries;
    GeneratedTree tree;
    if (!makeTree(o, QDir(base).filePath(QStringLiteral("tree-%1").arg(n)), n, tree))
        return;
    std::vector<QString> exeTimes(size_t(tree.projects.size()));
    coreLoop(tree.projects, exeTimes);
    int coreStale = 0;
    const double coreMs = bestOf(o.repeats, [&] { coreStale = coreLoop(tree.projects, exeTimes); });

    const bool peakReset = resetPeak();
    const double beforeMB = peakMB();
    std::unique_ptr<WindowFixture> fixture = openWindow(o);
    frmComp &window = *fixture->window;
    double loadMs = 1e300, refreshMs = 1e300;
    for (int i = 0; i < o.repeats; ++i) {
        loadMs = std::min(loadMs, bestOf(1, [&] { window.LoadCompileList(tree.listFile); }));
        refreshMs = std::min(refreshMs, bestOf(1, [&] { window.RefreshAllProjects(); }));
    }
    const double windowPeakMB = peakMB();
    const int windowStale = countMarked(*window.projectModel());
    fixture->exitWindow();
    fixture.reset();

    // After the window: the plan's many small strings would stay in the heap
    // and count in the window's peak.
    const std::vector<FloorProject> plan = planFloor(tree.projects);
    const double floorMs = bestOf(o.repeats, [&] { runFloor(plan); });
    std::printf("refresh %6d x %d  floor (POSIX calls)        %8.1f ms  %5.2f us/project\n", n, kSources, floorMs,
                floorMs * 1000 / n);
    std::printf("refresh %6d x %d  evaluateProject loop       %8.1f ms  %5.2f us/project  ratio %5.2f x floor  "
                "marked %d\n",
                n, kSources, coreMs, coreMs * 1000 / n, coreMs / floorMs, coreStale);
    std::printf("load    %6d x %d  frmComp::LoadCompileList    %7.1f ms  %5.2f us/project  ratio %5.2f x floor  "
                "marked %d of %zd expected, view %d\n",
                n, kSources, loadMs, loadMs * 1000 / n, loadMs / floorMs, windowStale, size_t(tree.outOfDate.size()),
                o.view);
    std::printf("refresh %6d x %d  frmComp::RefreshAllProjects %7.1f ms  %5.2f us/project  ratio %5.2f x floor\n", n,
                kSources, refreshMs, refreshMs * 1000 / n, refreshMs / floorMs);
    std::printf("memory  %6d x %d  window with the list: peak %.1f MB%s (%.1f MB before the window)\n", n, kSources,
                windowPeakMB, peakReset ? "" : " (whole run: peak could not be reset)", beforeMB);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--dir" && i + 1 < args.size())
            o.dir = args[++i];
        else if (args[i] == u"--reuse")
            o.reuse = true;
        else if (args[i] == u"--repeats" && i + 1 < args.size())
            o.repeats = std::max(1, args[++i].toInt());
        else if (args[i] == u"--view" && i + 1 < args.size())
            o.view = qBound(0, args[++i].toInt(), 3);
        else if (args[i] == u"--skip-max")
            o.skipMax = true;
        else if (args[i] == u"--only-max")
            o.onlyMax = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_refresh [--dir DIR] [--reuse] [--repeats R] [--view K] "
                         "[--skip-max | --only-max]\n");
            return 2;
        }
    }

    QTemporaryDir temp;
    const QString base = o.dir.isEmpty() ? temp.path() : o.dir;
    QDir().mkpath(base);

    if (o.onlyMax) {
        loadFigures(o, base);
        return 0;
    }

    printMachine("bench_refresh");
    std::printf("# trees in %s; best of %d; target: within %.0fx the floor\n", qPrintable(base), o.repeats,
                kTargetRatio);
    std::fflush(stdout);
    for (int n : {1000, 10000})
        refreshFigures(o, base, n);
    if (o.skipMax)
        return 0;
    QStringList childArgs = {QStringLiteral("--only-max"), QStringLiteral("--dir"),    base,
                             QStringLiteral("--repeats"),  QString::number(o.repeats), QStringLiteral("--view"),
                             QString::number(o.view)};
    if (o.reuse)
        childArgs << QStringLiteral("--reuse");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), childArgs);
    return child.waitForFinished(-1) && child.exitCode() == 0 ? 0 : 1;
}

// How long the window takes to compile a list of stand-in projects with one
// and with more compilers at once: each run goes through the real window
// (confirmation, log rows, compile.log, the re-evaluation at the end).
//
//     bench_compile [--projects N] [--sleep MS] [--lines N] [JOBS ...]
//
// Default: 200 projects, each compiler run taking 50 ms on top of its own
// start and writing 5 message lines, with 1 and 4 jobs. Every project builds
// into its own folder; no project references another.
#include "BenchUtil.h"
#include "ProjectTree.h"
#include "WindowFixture.h"

#include "app/LogModel.h"
#include "list/ProjectListModel.h"

#include <QApplication>

using namespace vbfleet;
using namespace vbfleet::bench;

namespace {

struct Figures {
    double ms = 0;
    int headers = 0;
    int messages = 0;
    bool allBuilt = false;
};

Figures compileOnce(int projects, int sleepMs, int lines, int jobs)
{
    WindowFixture fixture;
    fixture.useStandInCompiler();
    fixture.storeSetting(QStringLiteral("Jobs"), jobs);
    ProjectTree tree(fixture.path(QStringLiteral("src")));
    QStringList keys;
    for (int i = 0; i < projects; ++i) {
        keys << tree.project(
            QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), ProjectTree::base(),
            {QStringLiteral("'fakevb: sleep %1").arg(sleepMs), QStringLiteral("'fakevb: lines %1").arg(lines)});
    }
    frmComp &window = fixture.load();
    fixture.loadProjects(keys);
    fixture.dialogs.answers = {mb::Ok, mb::Ok};

    Figures figures;
    QElapsedTimer clock;
    clock.start();
    window.CompileProjects(CompileMode::All);
    if (!fixture.waitForRun(3600 * 1000))
        std::fprintf(stderr, "the run did not end\n");
    figures.ms = msSince(clock);
    const LogModel &log = *window.logModel();
    for (int row = 0; row < log.count(); ++row) {
        figures.headers += log.rowAt(row).kind == LogRow::Kind::Header ? 1 : 0;
        figures.messages += log.rowAt(row).kind == LogRow::Kind::Message ? 1 : 0;
    }
    figures.allBuilt = !window.projectModel()->anyNeedsCompile();
    fixture.exitWindow();
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const auto take = [&](const QString &option, int fallback) {
        const qsizetype at = args.indexOf(option);
        if (at < 0 || at + 1 >= args.size())
            return fallback;
        const int value = args[at + 1].toInt();
        args.remove(at, 2);
        return value;
    };
    const int projects = take(QStringLiteral("--projects"), 200);
    const int sleepMs = take(QStringLiteral("--sleep"), 50);
    const int lines = take(QStringLiteral("--lines"), 5);
    QList<int> jobs;
    for (const QString &a : std::as_const(args))
        jobs << std::max(1, a.toInt());
    if (jobs.isEmpty())
        jobs = {1, 4};

    printMachine("bench_compile");
    std::printf("# %d stand-in projects, each compiler sleeping %d ms and writing %d lines, through the window\n",
                projects, sleepMs, lines);
    std::printf("%6s %12s %12s %10s %10s %s\n", "jobs", "total ms", "ms/project", "headers", "messages", "built");
    std::fflush(stdout);
    double first = 0;
    for (int n : jobs) {
        const Figures f = compileOnce(projects, sleepMs, lines, n);
        if (first == 0)
            first = f.ms;
        std::printf("%6d %12.1f %12.2f %10d %10d %s  (x%.2f of the first)\n", n, f.ms, f.ms / projects, f.headers,
                    f.messages, verdict(f.allBuilt && f.headers == projects), first / f.ms);
        std::fflush(stdout);
    }
    return 0;
}

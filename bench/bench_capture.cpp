// How long the window takes to capture a compiler's output of 100000
// message lines through a compile run, with the stand-in compiler as the
// configured compiler, and whether the log list slows down as it grows: the
// time of each block of 10000 message rows is printed, the first and the
// last side by side.
//
//     bench_capture [--no-paint] [--one-thread] [LINES [BLOCK]]
//
// Default: 100000 lines in blocks of 10000. The two switches are for finding
// where the time goes: --no-paint turns the log list's updates off for the
// run, --one-thread lets the global thread pool (which the raster paint
// engine hands its fills to) have one thread only.
#include "BenchUtil.h"
#include "WindowFixture.h"

#include "app/LogModel.h"

#include <QApplication>
#include <QFileInfo>
#include <QThreadPool>
#include <QTreeView>

#include <vector>

using namespace vbfleet;
using namespace vbfleet::bench;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool noPaint = args.removeAll(QStringLiteral("--no-paint")) > 0;
    const bool oneThread = args.removeAll(QStringLiteral("--one-thread")) > 0;
    const int block = args.size() > 1 ? std::max(1, args[1].toInt()) : 10000;
    const int lines = args.size() > 0 ? std::max(2 * block, args[0].toInt()) : 100000;
    if (oneThread)
        QThreadPool::globalInstance()->setMaxThreadCount(1);

    printMachine("bench_capture");
    std::printf("# %d output lines (\"'fakevb: lines %d\") through a compile run of the window%s%s\n", lines, lines,
                noPaint ? ", log list updates off" : "", oneThread ? ", global thread pool of 1" : "");
    std::fflush(stdout);

    WindowFixture fixture;
    fixture.useStandInCompiler();
    frmComp &window = fixture.load();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "window not exposed\n");
    QCoreApplication::processEvents();

    const QString folder = fixture.path(QStringLiteral("Capture"));
    QDir().mkpath(folder);
    const QString project = folder + QStringLiteral("/Capture.vbp");
    {
        QFile file(project);
        file.open(QIODevice::WriteOnly);
        file.write("Type=Exe\r\nForm=frmMain.frm\r\nExeName32=\"Capture.exe\"\r\nPath32=\"bin\"\r\n");
        file.write(QByteArray("'fakevb: lines ") + QByteArray::number(lines) + "\r\n");
    }
    QFile(folder + QStringLiteral("/frmMain.frm")).open(QIODevice::WriteOnly);

    // When each row arrived, by its place in the log.
    LogModel *log = window.logModel();
    std::vector<qint64> arrived;
    arrived.reserve(size_t(lines) + 8);
    QElapsedTimer clock;
    QObject::connect(log, &QAbstractItemModel::rowsInserted, log, [&](const QModelIndex &, int, int last) {
        arrived.resize(size_t(last) + 1, -1);
        arrived[size_t(last)] = clock.nsecsElapsed();
    });

    const int headerRow = log->count();
    const double startMB = peakMB();
    if (noPaint)
        window.logList()->setUpdatesEnabled(false);
    clock.start();
    fixture.loadProjects({project});
    fixture.dialogs.answers = {mb::Ok, mb::Ok};
    window.CompileProjects(CompileMode::All);
    if (!fixture.waitForRun(600000))
        std::fprintf(stderr, "the run did not end\n");
    const double totalMs = msSince(clock);
    window.logList()->setUpdatesEnabled(true);
    const double peak = peakMB();

    const int firstMessage = headerRow + 1;
    const int messages = log->count() - firstMessage;
    if (messages < lines || arrived.size() < size_t(firstMessage + lines)) {
        std::printf("only %d message rows arrived of %d; total %.1f ms\n", messages, lines, totalMs);
        return 1;
    }
    const auto at = [&](int message) { return double(arrived[size_t(firstMessage + message - 1)]) / 1e6; };

    std::vector<double> blocks;
    for (int end = block; end <= lines; end += block)
        blocks.push_back(at(end) - (end == block ? at(1) : at(end - block)));
    const double compilerMs = at(1) - double(arrived[size_t(headerRow)]) / 1e6;
    const double first = blocks.front(), last = blocks.back();

    std::printf("capture %d lines  total %.1f ms  (%.0f lines/s)\n", lines, totalMs, lines / (totalMs / 1000));
    std::printf("capture compiler run and file read until the first row: %.1f ms\n", compilerMs);
    std::printf("capture first %d rows %.1f ms (%.2f us/row)  last %d rows %.1f ms (%.2f us/row)  last/first %.2f\n",
                block, first, first * 1000 / block, block, last, last * 1000 / block, last / first);
    std::printf("capture per %d rows:", block);
    for (double ms : blocks)
        std::printf(" %.0f", ms);
    std::printf(" ms\n");
    std::printf("capture compile.log %lld bytes; peak %.1f MB (%.1f MB before the run)\n",
                QFileInfo(window.logPath()).size(), peak, startMB);
    std::fflush(stdout);
    fixture.exitWindow();
    return 0;
}

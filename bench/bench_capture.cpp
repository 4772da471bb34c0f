// How long the window takes to capture a compiler's output of 100000
// message lines through CompileOneProject, with the stand-in compiler as the
// configured compiler, and whether the log list slows down as it grows: the
// time of each block of 10000 message rows is printed, the first and the
// last side by side.
//
//     bench_capture [LINES]
#include "BenchUtil.h"
#include "WindowFixture.h"

#include "build/LogModel.h"

#include <QApplication>
#include <QFileInfo>

#include <vector>

using namespace vbfleet;
using namespace vbfleet::bench;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(20000, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    constexpr int kBlock = 10000;

    printMachine("bench_capture");
    std::printf("# %d output lines (\"'fakevb: lines %d\") through frmComp::CompileOneProject\n", lines, lines);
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
    QObject::connect(log, &QAbstractItemModel::rowsInserted, log,
                     [&](const QModelIndex &, int, int last) {
                         arrived.resize(size_t(last) + 1, -1);
                         arrived[size_t(last)] = clock.nsecsElapsed();
                     });

    const int headerRow = log->count();
    const double startMB = peakMB();
    clock.start();
    window.CompileOneProject(project);
    const double totalMs = msSince(clock);
    const double peak = peakMB();

    const int firstMessage = headerRow + 1;
    const int messages = log->count() - firstMessage;
    if (messages < lines || arrived.size() < size_t(firstMessage + lines)) {
        std::printf("only %d message rows arrived of %d; total %.1f ms\n", messages, lines, totalMs);
        return 1;
    }
    const auto at = [&](int message) { return double(arrived[size_t(firstMessage + message - 1)]) / 1e6; };

    std::vector<double> blocks;
    for (int end = kBlock; end <= lines; end += kBlock)
        blocks.push_back(at(end) - (end == kBlock ? at(1) : at(end - kBlock)));
    const double compilerMs = at(1) - double(arrived[size_t(headerRow)]) / 1e6;
    const double first = blocks.front(), last = blocks.back();

    std::printf("capture %d lines  total %.1f ms  (%.0f lines/s)\n", lines, totalMs, lines / (totalMs / 1000));
    std::printf("capture compiler run and file read until the first row: %.1f ms\n", compilerMs);
    std::printf("capture first %d rows %.1f ms (%.2f us/row)  last %d rows %.1f ms (%.2f us/row)  last/first %.2f\n",
                kBlock, first, first * 1000 / kBlock, kBlock, last, last * 1000 / kBlock, last / first);
    std::printf("capture per %d rows:", kBlock);
    for (double ms : blocks)
        std::printf(" %.0f", ms);
    std::printf(" ms\n");
    std::printf("capture compile.log %lld bytes; peak %.1f MB (%.1f MB before the run)\n",
                QFileInfo(window.logPath()).size(), peak, startMB);
    std::fflush(stdout);
    fixture.exitWindow();
    return 0;
}

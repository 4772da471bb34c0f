// Appends the largest list there can be (32767 entries) to the real project
// list widget while it is on screen, in each of the four view modes, and
// prints the time until the first paint and the peak memory. Each mode runs
// in a child process of its own, so that its peak is not the previous one's.
//
//     bench_listview            all four modes
//     bench_listview --mode K   one mode (0 large icons .. 3 details)
#include "BenchUtil.h"

#include "app/Icons.h"
#include "app/ProjectListView.h"
#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"
#include "list/ProjectListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTest>

using namespace vbfleet;
using namespace vbfleet::bench;

namespace {

constexpr int kEntries = ProjectListModel::kMaxEntries;
constexpr double kTargetMs = 500;
constexpr double kTargetMB = 100;

const char *const kModeNames[] = {"LargeIcons", "SmallIcons", "List", "Details"};

// Counts the paints of a viewport; the paint is over once sendEvent returns,
// that is once processEvents has come back.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Processes events until the viewport has been painted once more.
bool waitForPaint(PaintCounter &counter, int timeoutMs = 60000)
{
    const int before = counter.paints;
    QElapsedTimer timer;
    timer.start();
    while (counter.paints == before && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return counter.paints != before;
}

// What one evaluation would give an entry; built per row, as the real load does.
ProjectStatus statusFor(int row)
{
    ProjectStatus s;
    s.outcome = ProjectStatus::Outcome::Evaluated;
    const bool stale = row % 7 == 0;
    s.icon = stale ? EntryIcon::NeedsCompile : EntryIcon::Present;
    s.mark = stale ? kNeedsCompileMark : QString();
    s.folder = QStringLiteral("/home/dev/src/Proj%1").arg(row + 1, 5, 10, QLatin1Char('0'));
    s.projectTime = QStringLiteral("2024/03/07 10:%1:00").arg(row % 60, 2, 10, QLatin1Char('0'));
    s.exePath = QStringLiteral("../bin/Proj%1.exe").arg(row + 1, 5, 10, QLatin1Char('0'));
    s.exeTime = QStringLiteral("2024/03/07 10:%1:30").arg(row % 60, 2, 10, QLatin1Char('0'));
    return s;
}

int runMode(int mode)
{
    const double startMB = peakMB();
    ProjectListModel model;
    model.setDecorationProvider([](EntryIcon icon) -> QVariant { return icons::entry(icon); });
    ProjectListView view(&model);
    // About the upper list of the main window at its design size.
    view.resize(780, 330);
    view.setColumnWidths({187, 40, 200, 133, 96, 133});
    view.setViewMode(ViewMode(mode));
    PaintCounter counter;
    view.currentView()->viewport()->installEventFilter(&counter);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        std::printf("%-10s  window not exposed\n", kModeNames[mode]);
        return 1;
    }
    waitForPaint(counter, 300);
    const double emptyMB = peakMB();

    QElapsedTimer total;
    total.start();
    // One append and one evaluation result per entry, as loading a list does.
    for (int row = 0; row < kEntries; ++row) {
        const QString name = QStringLiteral("Proj%1").arg(row + 1, 5, 10, QLatin1Char('0'));
        const int at = model.append(QStringLiteral("/home/dev/src/") + name + u'/' + name + QStringLiteral(".vbp"),
                                    name + QStringLiteral(".vbp"));
        applyStatus(model, at, statusFor(row));
    }
    const double appendMs = msSince(total);
    const bool painted = waitForPaint(counter);
    const double shownMs = msSince(total);

    // Reaching the last entry: the views lay out lazily, so this is where a
    // layout that was put off would show.
    QElapsedTimer toEnd;
    toEnd.start();
    view.currentView()->scrollTo(view.viewIndex(kEntries - 1));
    waitForPaint(counter);
    const double endMs = msSince(toEnd);
    const double peak = peakMB();

    std::printf("%-10s  %6d entries  append %7.1f ms  first paint %7.1f ms  total %7.1f ms [%s]  "
                "scroll to last %7.1f ms  peak %6.1f MB [%s] (empty widget %5.1f MB, start %5.1f MB)%s\n",
                kModeNames[mode], model.count(), appendMs, shownMs - appendMs, shownMs, verdict(shownMs < kTargetMs),
                endMs, peak, verdict(peak < kTargetMB), emptyMB, startMB, painted ? "" : "  (no paint seen)");

    // The filter over the whole list: a text that 10000 of the entries hold,
    // "要のみ" on top, a pass that gives every row its result again while
    // both hold, and the filter cleared.
    view.showFilter();
    waitForPaint(counter);
    QElapsedTimer step;
    step.start();
    view.filterField()->setText(QStringLiteral("Proj1"));
    waitForPaint(counter);
    const double textMs = msSince(step);
    const int textRows = view.shownCount();
    step.restart();
    view.markedOnlySwitch()->setChecked(true);
    waitForPaint(counter);
    const double markedMs = msSince(step);
    const int markedRows = view.shownCount();
    step.restart();
    for (int row = 0; row < kEntries; ++row)
        applyStatus(model, row, statusFor(row + 1));
    waitForPaint(counter);
    const double passMs = msSince(step);
    const int passRows = view.shownCount();
    step.restart();
    view.hideFilter();
    waitForPaint(counter);
    const double clearMs = msSince(step);
    std::printf("%-10s  filter: text %7.1f ms (%d rows)  要のみ %7.1f ms (%d rows)  pass while filtered %7.1f ms "
                "(%d rows)  cleared %7.1f ms (%d rows)\n",
                kModeNames[mode], textMs, textRows, markedMs, markedRows, passMs, passRows, clearMs, view.shownCount());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--mode"));
    if (at >= 0 && at + 1 < args.size())
        return runMode(qBound(0, args[at + 1].toInt(), 3));

    printMachine("bench_listview");
    std::printf("# %d entries appended one by one to a shown list; targets: total < %.0f ms, peak < %.0f MB\n",
                kEntries, kTargetMs, kTargetMB);
    std::fflush(stdout);
    int failures = 0;
    for (int mode = 0; mode < 4; ++mode) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--mode"), QString::number(mode)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

#pragma once

#include "evaluation/EvaluationPass.h"
#include "evaluation/ProjectEvaluator.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vbfleet {

// One item's result, by its index in the items the pass was given.
struct KnownStatus {
    qsizetype index = 0;
    ProjectStatus status;
};

// Evaluates items off the thread that owns it, so that a window stays
// responsive however slow the file system is. The results come back on the
// owner's thread in batches, a few times a second at most, never one signal
// per item. A stop returns at once, even while a worker is held in a file
// system call that does not answer: the workers keep what they use alive
// themselves, and what they find after the stop is dropped.
class BackgroundPass : public QObject {
    Q_OBJECT

public:
    // What evaluates the items on the workers: evaluateItems, unless a test
    // stands in for it to bring faults that a disk cannot be made to show.
    using Evaluator = std::function<void(const std::vector<PassItem> &items, const EvaluationOptions &options,
                                         const std::function<void(qsizetype, ProjectStatus &&)> &done,
                                         const std::atomic<bool> *stop)>;

    explicit BackgroundPass(QObject *parent = nullptr, int batchIntervalMs = 30);
    // Stops the pass without waiting for its workers.
    ~BackgroundPass() override;

    // Evaluates items; a pass in progress is given up first, without ended().
    void start(std::vector<PassItem> items, const EvaluationOptions &options);
    // Begins no further item and drops what comes after; ended(true) follows
    // at once when a pass was running.
    void stop();

    bool isRunning() const { return m_state != nullptr; }
    // Results handed on so far, of total().
    qsizetype doneCount() const { return m_done; }
    qsizetype total() const { return m_total; }
    // Of the pass in progress, or of the last one.
    const PassResult &result() const { return m_result; }
    // For the passes started from now on.
    void setEvaluator(Evaluator evaluator) { m_evaluator = std::move(evaluator); }

signals:
    void statusesKnown(const std::vector<vbfleet::KnownStatus> &statuses);
    // Every item was evaluated (stopped false), or the pass was stopped.
    void ended(bool stopped);

private:
    struct State;
    void drain();
    void abandon();

    std::shared_ptr<State> m_state;
    QTimer m_timer;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
    PassResult m_result;
    Evaluator m_evaluator;
};

} // namespace vbfleet

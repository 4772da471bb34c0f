#include "evaluation/BackgroundPass.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <thread>

namespace vbfleet {

// What the workers share with the owner. It lives as long as either holds
// it: a worker stuck in a call that never returns keeps it, the owner does
// not wait.
struct BackgroundPass::State {
    std::vector<PassItem> items;
    EvaluationOptions options;
    std::atomic<bool> stop {false};
    QMutex mutex;
    std::vector<KnownStatus> known; // not yet handed on
    bool finished = false; // every item begun is done
};

BackgroundPass::BackgroundPass(QObject *parent, int batchIntervalMs)
    : QObject(parent)
{
    m_timer.setInterval(batchIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &BackgroundPass::drain);
}

BackgroundPass::~BackgroundPass()
{
    abandon();
}

void BackgroundPass::abandon()
{
    m_timer.stop();
    if (const std::shared_ptr<State> state = std::exchange(m_state, nullptr))
        state->stop.store(true, std::memory_order_relaxed);
}

void BackgroundPass::start(std::vector<PassItem> items, const EvaluationOptions &options)
{
    abandon();
    m_done = 0;
    m_total = qsizetype(items.size());
    m_result = PassResult();
    auto state = std::make_shared<State>();
    state->items = std::move(items);
    state->options = options;
    m_state = state;
    m_timer.start();
    // Detached: the owner never joins a thread that may hang in a call.
    std::thread([state, evaluate = m_evaluator ? m_evaluator : Evaluator(&evaluateItems)] {
        evaluate(
            state->items, state->options,
            [&state](qsizetype index, ProjectStatus &&status) {
                if (state->stop.load(std::memory_order_relaxed))
                    return;
                const QMutexLocker lock(&state->mutex);
                state->known.push_back(KnownStatus {index, std::move(status)});
            },
            &state->stop);
        const QMutexLocker lock(&state->mutex);
        state->finished = true;
    }).detach();
}

void BackgroundPass::stop()
{
    if (!m_state)
        return;
    abandon();
    emit ended(true);
}

void BackgroundPass::drain()
{
    const std::shared_ptr<State> state = m_state;
    if (!state)
        return;
    std::vector<KnownStatus> batch;
    bool finished = false;
    {
        const QMutexLocker lock(&state->mutex);
        batch.swap(state->known);
        finished = state->finished;
    }
    if (!batch.empty()) {
        m_done += qsizetype(batch.size());
        for (const KnownStatus &known : batch)
            notePassStatus(m_result, known.status);
        emit statusesKnown(batch);
    }
    // A receiver may have stopped or restarted the pass.
    if (finished && m_state == state) {
        abandon();
        emit ended(false);
    }
}

} // namespace vbfleet

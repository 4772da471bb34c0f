#include "cli/OrderedOutput.h"

#include <thread>
#include <utility>

namespace vbfleet::cli {

OrderedOutput::OrderedOutput(qsizetype count, Write write, qsizetype piece)
    : m_write(std::move(write))
    , m_piece(std::max<qsizetype>(1, piece))
    , m_count(std::max<qsizetype>(0, count))
    , m_waiting(size_t(m_count))
    , m_states(new std::atomic<unsigned char>[size_t(m_count)]())
{
    m_text.reserve(m_piece + m_piece / 4);
}

void OrderedOutput::put(qsizetype index, QString text)
{
    if (index < 0 || index >= m_count)
        return;
    unsigned char empty = kEmpty;
    if (!m_states[size_t(index)].compare_exchange_strong(empty, kTaking, std::memory_order_relaxed))
        return; // an index is taken once
    m_waiting[size_t(index)] = std::move(text);
    m_states[size_t(index)].store(kThere, std::memory_order_seq_cst);
    // Whoever finds the output free takes what is complete; one that does
    // not leaves its text to the thread at it, which looks again after it
    // let go.
    for (;;) {
        const qsizetype next = m_next.load(std::memory_order_seq_cst);
        if (next >= m_count || m_states[size_t(next)].load(std::memory_order_seq_cst) != kThere)
            return;
        if (m_taking.exchange(true, std::memory_order_seq_cst))
            return;
        takeComplete(false);
        m_taking.store(false, std::memory_order_seq_cst);
    }
}

void OrderedOutput::takeComplete(bool all)
{
    qsizetype next = m_next.load(std::memory_order_relaxed);
    while (next < m_count && m_states[size_t(next)].load(std::memory_order_acquire) == kThere) {
        m_text += m_waiting[size_t(next)];
        m_waiting[size_t(next)] = QString();
        m_next.store(++next, std::memory_order_seq_cst);
        if (m_text.size() >= m_piece)
            writeText();
    }
    if (all && !m_text.isEmpty())
        writeText();
}

void OrderedOutput::writeText()
{
    QString piece;
    piece.reserve(m_piece + m_piece / 4);
    std::swap(piece, m_text);
    m_write(piece);
}

void OrderedOutput::finish()
{
    while (m_taking.exchange(true, std::memory_order_seq_cst))
        std::this_thread::yield();
    takeComplete(true);
    m_taking.store(false, std::memory_order_seq_cst);
}

qsizetype OrderedOutput::written() const
{
    return m_next.load();
}

} // namespace vbfleet::cli

#include "cli/OrderedOutput.h"

#include <utility>

namespace vbfleet::cli {

OrderedOutput::OrderedOutput(qsizetype count, Write write, qsizetype piece)
    : m_write(std::move(write))
    , m_piece(std::max<qsizetype>(1, piece))
    , m_waiting(size_t(std::max<qsizetype>(0, count)))
    , m_there(size_t(std::max<qsizetype>(0, count)), false)
{
}

void OrderedOutput::put(qsizetype index, QString text)
{
    std::unique_lock lock(m_mutex);
    if (index < m_next || index >= qsizetype(m_there.size()) || m_there[size_t(index)])
        return;
    m_there[size_t(index)] = true;
    if (index != m_next) {
        m_waiting[size_t(index)] = std::move(text);
        return;
    }
    m_text += text;
    ++m_next;
    while (m_next < qsizetype(m_there.size()) && m_there[size_t(m_next)]) {
        m_text += m_waiting[size_t(m_next)];
        m_waiting[size_t(m_next)] = QString();
        ++m_next;
    }
    if (m_text.size() < m_piece)
        return;
    QString piece;
    piece.reserve(m_piece + m_piece / 4);
    std::swap(piece, m_text);
    // Written outside the lock, so that the other threads go on; the order
    // of the pieces is the order in which they took m_writing.
    const std::lock_guard writing(m_writing);
    lock.unlock();
    m_write(piece);
}

void OrderedOutput::finish()
{
    std::unique_lock lock(m_mutex);
    QString rest;
    std::swap(rest, m_text);
    const std::lock_guard writing(m_writing);
    lock.unlock();
    if (!rest.isEmpty())
        m_write(rest);
}

qsizetype OrderedOutput::written() const
{
    const std::lock_guard lock(m_mutex);
    return m_next;
}

} // namespace vbfleet::cli

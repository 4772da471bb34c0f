#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

namespace vbfleet::cli {

// Texts made on many threads, one for each of count items in any order,
// written in the items' order as soon as every earlier one is there: the
// first lines of a long list are out while the rest are still evaluated,
// and only the texts that came early wait in memory.
class OrderedOutput {
public:
    using Write = std::function<void(const QString &text)>;

    // write gets pieces of about piece characters, one call at a time and in
    // order, on whichever thread completed them.
    OrderedOutput(qsizetype count, Write write, qsizetype piece = 64 * 1024);

    // The text of the item at index; from any thread, once per index.
    void put(qsizetype index, QString text);
    // Writes what is complete and not yet written; the caller's thread. Items
    // never put (a stopped pass) hold back the ones after them.
    void finish();

    // How many items have been written or are waiting to be.
    qsizetype written() const;

private:
    const Write m_write;
    const qsizetype m_piece;
    mutable std::mutex m_mutex;
    std::mutex m_writing; // taken before m_mutex is let go, so pieces keep their order
    std::vector<QString> m_waiting;
    std::vector<bool> m_there;
    qsizetype m_next = 0; // the first item not yet in m_text
    QString m_text; // complete, not yet written
};

} // namespace vbfleet::cli

#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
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
    // order, on whichever thread found the output free when it put a text
    // that completed one: put never waits for another thread.
    OrderedOutput(qsizetype count, Write write, qsizetype piece = 64 * 1024);

    // The text of the item at index; from any thread, once per index.
    void put(qsizetype index, QString text);
    // Writes what is complete and not yet written; the caller's thread. Items
    // never put (a stopped pass) hold back the ones after them.
    void finish();

    // How many items have been written or are waiting to be.
    qsizetype written() const;

private:
    // Moves the complete texts on from m_next, writing each full piece, and
    // with all also what is left; only while m_taking is held.
    void takeComplete(bool all);
    void writeText();

    static constexpr unsigned char kEmpty = 0;
    static constexpr unsigned char kTaking = 1; // its text is being put
    static constexpr unsigned char kThere = 2;

    const Write m_write;
    const qsizetype m_piece;
    const qsizetype m_count;
    std::vector<QString> m_waiting; // each written by its item's thread, then taken once it is there
    std::unique_ptr<std::atomic<unsigned char>[]> m_states; // of each item
    // Held by the one thread that takes complete texts and writes them; the
    // others never wait for it.
    std::atomic<bool> m_taking {false};
    std::atomic<qsizetype> m_next {0}; // the first item not yet in m_text
    QString m_text; // complete, not yet written
};

} // namespace vbfleet::cli

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vbfleet {

// What the cache knows of one name in one folder.
struct NameEntry {
    bool found = false;
    qint64 time = 0;
    // The whole path as the file system spells it, when that is not the
    // folder as written and the name as asked for; empty otherwise.
    QString disk;
};

// A name as the file system takes it, NUL-terminated, with its hash: nearly
// every name is plain ASCII and is encoded on the stack.
struct NameBytes {
    char buffer[256];
    QByteArray heap;
    std::string_view view;
    size_t hash = 0;

    explicit NameBytes(QStringView name)
    {
        const qsizetype size = name.size();
        qsizetype i = 0;
        if (size < qsizetype(sizeof buffer)) {
            const QChar *p = name.constData();
            for (; i < size && p[i].unicode() < 0x80; ++i)
                buffer[i] = char(p[i].unicode());
        }
        if (i == size && size < qsizetype(sizeof buffer)) {
            buffer[size] = 0;
            view = std::string_view(buffer, size_t(size));
        } else {
            heap = QFile::encodeName(name.toString());
            view = std::string_view(heap.constData(), size_t(heap.size()));
        }
        hash = std::hash<std::string_view>()(view);
    }
    NameBytes(const NameBytes &) = delete;
    NameBytes &operator=(const NameBytes &) = delete;
    const char *c_str() const { return view.data(); }
};

// The names asked for in one folder and what was found. The names are held
// in one block of bytes and one open-addressing table with linear probing,
// which costs far less than a string and a table node per path; the entries
// live in its slots, the rare spelling of their own beside them.
class NameTable {
public:
    explicit NameTable(std::pmr::memory_resource *memory)
        : m_names(memory)
        , m_table(memory)
    {
    }

    // Room for half as many names as slots without growing, when the table
    // is still empty.
    void reserve(size_t slotCount)
    {
        if (m_table.empty())
            m_table.resize(slotCount);
    }

    size_t size() const { return m_count; }

    std::optional<NameEntry> find(const NameBytes &name) const
    {
        if (m_table.empty())
            return std::nullopt;
        const auto hash = quint32(name.hash);
        const size_t mask = m_table.size() - 1;
        for (size_t at = name.hash & mask; m_table[at].used; at = (at + 1) & mask) {
            const Slot &slot = m_table[at];
            if (slot.hash == hash && slot.size == name.view.size()
                && std::memcmp(m_names.data() + slot.at, name.view.data(), name.view.size()) == 0)
                return NameEntry {slot.found, slot.time, slot.disk < 0 ? QString() : m_disks[size_t(slot.disk)]};
        }
        return std::nullopt;
    }

    // name: one that find() does not know.
    void insert(const NameBytes &name, const NameEntry &entry)
    {
        if ((m_count + 1) * 2 > m_table.size()) {
            // Most folders hold a few names; a shared one grows.
            std::pmr::vector<Slot> old(std::max<size_t>(8, m_table.size() * 2), m_table.get_allocator());
            old.swap(m_table);
            for (const Slot &slot : old) {
                if (slot.used)
                    place(slot.hash, slot);
            }
        }
        Slot slot;
        slot.at = quint32(m_names.size());
        slot.size = quint32(name.view.size());
        slot.hash = quint32(name.hash);
        slot.time = entry.time;
        slot.used = true;
        slot.found = entry.found;
        if (!entry.disk.isEmpty()) {
            slot.disk = qint32(m_disks.size());
            m_disks.push_back(entry.disk);
        }
        m_names.append(name.view);
        place(name.hash, slot);
        ++m_count;
    }

private:
    struct Slot {
        quint32 at = 0, size = 0; // the name, in m_names
        quint32 hash = 0;
        qint32 disk = -1; // index into m_disks, or -1
        qint64 time = 0;
        bool used = false;
        bool found = false;
    };

    // hash: the full hash on insertion, its low half on rehashing; the mask
    // takes only low bits of either.
    void place(size_t hash, const Slot &slot)
    {
        const size_t mask = m_table.size() - 1;
        size_t at = hash & mask;
        while (m_table[at].used)
            at = (at + 1) & mask;
        m_table[at] = slot;
    }

    std::pmr::string m_names;
    std::pmr::vector<Slot> m_table;
    std::vector<QString> m_disks;
    size_t m_count = 0;
};

// The positions of a folder's names by folded name: open addressing with
// linear probing, each slot a position + 1, 0 free. Names of one folded form
// share a hash, so all of them lie on the probe sequence before the next
// free slot.
class FoldedNameIndex {
public:
    explicit FoldedNameIndex(std::pmr::memory_resource *memory)
        : m_slots(memory)
    {
    }

    static size_t hashOf(std::string_view folded) { return std::hash<std::string_view>()(folded); }

    bool empty() const { return m_slots.empty(); }

    // foldedAt(i): the folded form of the name at position i.
    template<typename FoldedAt> void build(size_t count, FoldedAt foldedAt)
    {
        size_t size = 64;
        while (size < count * 2)
            size *= 2;
        m_slots.assign(size, 0);
        for (size_t i = 0; i < count; ++i) {
            size_t at = hashOf(foldedAt(i)) & (size - 1);
            while (m_slots[at] != 0)
                at = (at + 1) & (size - 1);
            m_slots[at] = quint32(i + 1);
        }
    }

    // Calls visit(position) for every position whose folded form may be key,
    // until visit returns true; returns whether one did.
    template<typename Visit> bool probe(std::string_view key, Visit visit) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hashOf(key) & mask; m_slots[at] != 0; at = (at + 1) & mask) {
            if (visit(size_t(m_slots[at] - 1)))
                return true;
        }
        return false;
    }

private:
    std::pmr::vector<quint32> m_slots;
};

} // namespace vbfleet

#pragma once

#include "services/NameTable.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>

namespace vbfleet {

// Unicode simple case folding over the bytes of a name; names of plain ASCII
// (nearly all of them) fold without decoding.
QByteArray foldedName(const QByteArray &raw);

// Whether another name could match this one without regard to case: not
// when it holds only ASCII digits and punctuation.
inline bool hasCaseVariants(QStringView name)
{
    for (QChar c : name) {
        if (c.unicode() >= 0x80 || uint((c.unicode() | 0x20) - 'a') < 26u)
            return true;
    }
    return false;
}

// The names of one folder as the file system lists them, each also folded,
// so that a name can be matched without regard to case. One block of text
// for the whole folder: a refresh lists a folder per project, and thousands
// of small strings cost more than the listing.
class FolderListing {
public:
    struct Name {
        quint32 folded, foldedSize; // in text
        quint32 name, nameSize; // as the file system gives it
        bool isFolder; // known from the listing; false may also mean "not known"
    };

    // memory: the pass's, which is given back all at once.
    explicit FolderListing(std::pmr::memory_resource *memory)
        : m_text(memory)
        , m_names(memory)
        , m_index(memory)
    {
    }

    // Room for the names of a project's folder.
    void reserve(size_t bytes, size_t names)
    {
        m_text.reserve(bytes);
        m_names.reserve(names);
    }

    std::string_view foldedOf(const Name &n) const { return std::string_view(m_text).substr(n.folded, n.foldedSize); }
    std::string_view nameOf(const Name &n) const { return std::string_view(m_text).substr(n.name, n.nameSize); }
    QString decodedName(const Name &n) const
    {
        const std::string_view v = nameOf(n);
        return QFile::decodeName(QByteArray(v.data(), qsizetype(v.size())));
    }

    // An entry as the system lists it: "." and ".." are no names.
    void addEntry(const char *raw, bool isFolder)
    {
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            return;
        add(raw, isFolder);
    }
    void add(std::string_view name, bool isFolder)
    {
        Name n {quint32(m_text.size()), 0, 0, quint32(name.size()), isFolder};
        // Folded and as given, side by side, written in place.
        const size_t size = name.size();
        m_text.resize(n.folded + 2 * size);
        char *out = m_text.data() + n.folded;
        for (size_t i = 0; i < size; ++i) {
            const char c = name[i];
            if (uchar(c) >= 0x80) {
                addFoldedByUnicode(n, name);
                return;
            }
            out[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        }
        std::memcpy(out + size, name.data(), size);
        n.foldedSize = quint32(size);
        n.name = quint32(n.folded + size);
        m_names.push_back(n);
    }

    // Called once all names are added.
    void index()
    {
        if (m_names.size() > kUnindexedNames)
            m_index.build(m_names.size(), [this](size_t i) { return foldedOf(m_names[i]); });
    }

    // The entry that name means: the exact spelling when there is one, else
    // the first in code-point order; nullptr when none matches.
    const Name *find(QStringView name, bool *exact = nullptr) const
    {
        // A plain ASCII name (nearly all) is encoded and folded on the stack.
        char rawBuffer[256], foldedBuffer[256];
        QByteArray raw, f;
        std::string_view rawView, key;
        const qsizetype size = name.size();
        qsizetype i = 0;
        if (size <= qsizetype(sizeof rawBuffer)) {
            const QChar *p = name.constData();
            for (; i < size && p[i].unicode() < 0x80; ++i) {
                const char c = char(p[i].unicode());
                rawBuffer[i] = c;
                foldedBuffer[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            }
        }
        if (i == size && size <= qsizetype(sizeof rawBuffer)) {
            rawView = std::string_view(rawBuffer, size_t(size));
            key = std::string_view(foldedBuffer, size_t(size));
        } else {
            raw = QFile::encodeName(name.toString());
            f = foldedName(raw);
            rawView = std::string_view(raw.constData(), size_t(raw.size()));
            key = std::string_view(f.constData(), size_t(f.size()));
        }
        const Name *first = nullptr;
        const Name *exactly = nullptr;
        // Whether n is the exact spelling; else keeps the first match in code-point order.
        const auto matches = [&](const Name &n) {
            if (n.foldedSize != key.size() || foldedOf(n) != key)
                return false;
            if (nameOf(n) == rawView) {
                exactly = &n;
                return true;
            }
            if (!first || nameOf(n) < nameOf(*first))
                first = &n;
            return false;
        };
        if (m_index.empty()) {
            for (const Name &n : m_names) {
                if (matches(n))
                    break;
            }
        } else {
            m_index.probe(key, [&](size_t at) { return matches(m_names[at]); });
        }
        if (exactly) {
            if (exact)
                *exact = true;
            return exactly;
        }
        return first;
    }

private:
    // A folder of a few names is searched from end to end; a larger one
    // through an index by folded name, which costs less to build than
    // sorting. A project's folder of a few dozen names is asked for each of
    // them, so the index pays from a dozen names on.
    static constexpr size_t kUnindexedNames = 12;

    void addFoldedByUnicode(Name n, std::string_view name);

    std::pmr::string m_text;
    std::pmr::vector<Name> m_names; // in the order of the listing
    FoldedNameIndex m_index;
};

} // namespace vbfleet

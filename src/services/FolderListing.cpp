#include "services/FolderListing.h"

namespace vbfleet {

QByteArray foldedName(const QByteArray &raw)
{
    QByteArray out = raw;
    for (char &c : out) {
        if (uchar(c) >= 0x80)
            return QString::fromUtf8(raw).toCaseFolded().toUtf8();
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

void FolderListing::addFoldedByUnicode(Name n, std::string_view name)
{
    m_text.resize(n.folded);
    const QByteArray f = foldedName(QByteArray(name.data(), qsizetype(name.size())));
    m_text.append(f.constData(), size_t(f.size()));
    n.foldedSize = quint32(m_text.size() - n.folded);
    n.name = quint32(m_text.size());
    m_text.append(name);
    m_names.push_back(n);
}

} // namespace vbfleet

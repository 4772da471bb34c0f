#include "build/CompilerOutput.h"

#include "services/TextCodec.h"

#include <QFile>

namespace vbfleet {

QStringView trimSpaces(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

CompilerOutputReader::CompilerOutputReader(const QByteArray &bytes)
    : m_text(TextCodec::decode(bytes))
{
}

CompilerOutputReader CompilerOutputReader::fromFile(const QString &path)
{
    // The output is small text; a runaway compiler's is cut here.
    constexpr qint64 kMaxOutputBytes = 256 * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CompilerOutputReader(QByteArray());
    return CompilerOutputReader(file.read(kMaxOutputBytes));
}

bool CompilerOutputReader::next(QString &line)
{
    const qsizetype size = m_text.size();
    while (m_pos < size) {
        qsizetype end = m_pos;
        while (end < size && m_text[end] != u'\r' && m_text[end] != u'\n')
            ++end;
        const QStringView raw = QStringView(m_text).mid(m_pos, end - m_pos);
        m_pos = end;
        if (m_pos < size && m_text[m_pos] == u'\r')
            ++m_pos;
        if (m_pos < size && m_text[m_pos] == u'\n')
            ++m_pos;
        const QStringView trimmed = trimSpaces(raw);
        if (!trimmed.isEmpty()) {
            line = trimmed.toString();
            return true;
        }
    }
    return false;
}

} // namespace vbfleet

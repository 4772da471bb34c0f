#pragma once

#include <QStringView>

namespace vbfleet {

// Calls fn(line) for each line of text; lines end at LF, with an optional CR
// before it. fn returns false to stop.
template<typename Fn> void forEachLine(QStringView text, Fn &&fn)
{
    qsizetype start = 0;
    const qsizetype size = text.size();
    const QChar *p = text.constData();
    while (start < size) {
        // Lines are short: a plain loop costs less than the general search.
        qsizetype end = start;
        while (end < size && p[end] != u'\n')
            ++end;
        qsizetype stop = end;
        if (stop > start && text[stop - 1] == u'\r')
            --stop;
        if (!fn(text.mid(start, stop - start)))
            return;
        start = end + 1;
    }
}

// Removes leading and trailing U+0020; tabs stay, as the compiler and the
// project files treat them.
inline QStringView trimSpaces(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace vbfleet

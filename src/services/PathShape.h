#pragma once

#include <QString>

namespace vbfleet {

enum class PathShape { Clean, NeedsCleaning, Unusable };

// "//", "/./", "/../", or a final "/." or "/.." need cleaning; a NUL makes
// the path unusable. One pass: this runs for every value of every project.
inline PathShape shapeOf(const QString &path, qsizetype from = 0)
{
    const auto *p = reinterpret_cast<const char16_t *>(path.constData());
    const qsizetype size = path.size();
    bool clean = true;
    for (qsizetype i = from; i < size; ++i) {
        const char16_t c = p[i];
        if (c > u'/')
            continue;
        if (c == 0)
            return PathShape::Unusable;
        if (c != u'/' || !clean || i + 1 >= size)
            continue;
        if (p[i + 1] == u'/') {
            clean = false;
        } else if (p[i + 1] == u'.') {
            qsizetype j = i + 2;
            if (j < size && p[j] == u'.')
                ++j;
            if (j >= size || p[j] == u'/')
                clean = false;
        }
    }
    return clean ? PathShape::Clean : PathShape::NeedsCleaning;
}

inline bool needsCleaning(const QString &path)
{
    return shapeOf(path) != PathShape::Clean;
}

// folder and a name in it, with one separator between them.
inline QString joinedName(const QString &folder, QStringView name)
{
    QString path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!folder.endsWith(u'/'))
        path.append(u'/');
    path.append(name);
    return path;
}

inline bool isDotName(QStringView name)
{
    return name == u"." || name == u"..";
}

} // namespace vbfleet

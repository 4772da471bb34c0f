#include "services/PathService.h"

#include <algorithm>

namespace vbfleet {

namespace {
qsizetype lastSeparator(const QString &path)
{
#ifdef Q_OS_WIN
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
#else
    return path.lastIndexOf(u'/');
#endif
}
} // namespace

QChar PathService::separator()
{
#ifdef Q_OS_WIN
    return u'\\';
#else
    return u'/';
#endif
}

QString PathService::folderOf(const QString &filePath)
{
    const qsizetype sep = lastSeparator(filePath);
    if (sep < 0) {
#ifdef Q_OS_WIN
        if (filePath.size() >= 2 && filePath[1] == u':')
            return filePath.left(2);
#endif
        return QString();
    }
    if (sep == 0)
        return filePath.left(1);
#ifdef Q_OS_WIN
    if (sep == 2 && filePath[1] == u':')
        return filePath.left(3);
#endif
    return filePath.left(sep);
}

QString PathService::fileNameOf(const QString &filePath)
{
    return filePath.mid(lastSeparator(filePath) + 1);
}

QString PathService::extensionOf(const QString &filePath)
{
    const QString name = fileNameOf(filePath);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace vbfleet

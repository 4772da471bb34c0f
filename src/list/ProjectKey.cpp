#include "list/ProjectKey.h"

#include "project/ProjectFile.h"

#include <QDir>

namespace vbfleet {

bool isAbsoluteKey(const QString &path)
{
#ifndef Q_OS_WIN
    if (path.startsWith(u'/'))
        return true;
#endif
    return QDir::isAbsolutePath(path);
}

QString projectFileOfKey(const QString &key, const QString &listFolder)
{
    const bool driveOrShare = (key.size() >= 2 && key[1] == u':' && key[0].isLetter()) || key.startsWith(u"\\\\");
    if (listFolder.isEmpty() || key.isEmpty() || isAbsoluteKey(key) || driveOrShare)
        return QString();
    return QDir::toNativeSeparators(QDir::cleanPath(resolveAgainst(listFolder, hostPath(key))));
}

} // namespace vbfleet

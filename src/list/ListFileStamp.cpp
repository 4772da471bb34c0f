#include "list/ListFileStamp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace vbfleet {

ListFileStamp ListFileStamp::of(const QString &path, QByteArrayView bytes)
{
    ListFileStamp stamp;
    stamp.size = bytes.size();
    stamp.modified = QFileInfo(path).lastModified().toUTC();
    stamp.hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return stamp;
}

std::optional<ListFileStamp> ListFileStamp::read(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return of(path, bytes);
}

} // namespace vbfleet

#include "list/ListFileStamp.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

namespace vbfleet {

ListFileStamp ListFileStamp::of(const QString &path, QByteArrayView bytes)
{
    ListFileStamp stamp;
    stamp.size = bytes.size();
    stamp.modified = QFileInfo(path).lastModified().toUTC();
    stamp.hash = qHashBits(bytes.constData(), size_t(bytes.size()), QHashSeed::globalSeed());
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

#include "build/TimeText.h"

#include <QDateTime>

namespace vbfleet {

namespace {
const QString kFullFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");
}

QString fullTimeText(qint64 secsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch).toString(kFullFormat);
}

QString minuteText(qint64 secsSinceEpoch)
{
    return fullTimeText(secsSinceEpoch).left(16);
}

QString nowTimeText()
{
    return QDateTime::currentDateTime().toString(kFullFormat);
}

} // namespace vbfleet

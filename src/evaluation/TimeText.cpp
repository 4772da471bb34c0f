#include "evaluation/TimeText.h"

#include "evaluation/TimeTextConversion.h"

#include <QDateTime>

namespace vbfleet {

namespace {
const QString kFullFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");
}

qint64 minuteStart(qint64 secsSinceEpoch, qint64 offsetSecs)
{
    qint64 intoMinute = (secsSinceEpoch + offsetSecs) % 60;
    if (intoMinute < 0)
        intoMinute += 60;
    return secsSinceEpoch - intoMinute;
}

LocalTime qtLocalTime(qint64 secsSinceEpoch)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secsSinceEpoch);
    return LocalTime {local.toString(kFullFormat), minuteStart(secsSinceEpoch, local.offsetFromUtc())};
}

QString fullTimeText(qint64 secsSinceEpoch)
{
    return localTime(secsSinceEpoch).text;
}

} // namespace vbfleet

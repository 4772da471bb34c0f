#include "build/TimeText.h"

#include <QDateTime>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <ctime>
#endif

namespace vbfleet {

namespace {
const QString kFullFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");
}

QString fullTimeText(qint64 secsSinceEpoch)
{
#ifdef Q_OS_UNIX
    // Two of these per project and refresh: the C library's conversion is
    // several times cheaper than a QDateTime and takes no lock of Qt's.
    const time_t t = time_t(secsSinceEpoch);
    struct tm local;
    if (localtime_r(&t, &local) != nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        return QString::fromLatin1(text);
    }
#endif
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

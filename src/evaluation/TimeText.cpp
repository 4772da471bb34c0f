#include "evaluation/TimeText.h"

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
    const bool converted = localtime_r(&t, &local) != nullptr;
    const int year = converted ? local.tm_year + 1900 : -1;
    if (converted && year >= 0 && year <= 9999) {
        // "yyyy/MM/dd HH:mm:ss", digit by digit: the general formatting was a
        // twentieth of a whole refresh.
        char16_t text[19];
        const auto two = [&](int at, int n) {
            text[at] = char16_t(u'0' + n / 10);
            text[at + 1] = char16_t(u'0' + n % 10);
        };
        two(0, year / 100);
        two(2, year % 100);
        text[4] = u'/';
        two(5, local.tm_mon + 1);
        text[7] = u'/';
        two(8, local.tm_mday);
        text[10] = u' ';
        two(11, local.tm_hour);
        text[13] = u':';
        two(14, local.tm_min);
        text[16] = u':';
        two(17, local.tm_sec);
        return QString(reinterpret_cast<const QChar *>(text), 19);
    }
    if (converted) {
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

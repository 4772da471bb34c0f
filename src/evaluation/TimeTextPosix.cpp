#include "evaluation/TimeText.h"

#include "evaluation/TimeTextConversion.h"

#include <cstdio>
#include <ctime>

namespace vbfleet {

LocalTime localTime(qint64 secsSinceEpoch)
{
    // Two of these per project and refresh: the C library's conversion is
    // several times cheaper than a QDateTime and takes no lock of Qt's.
    const auto t = time_t(secsSinceEpoch);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr)
        return qtLocalTime(secsSinceEpoch);
    const qint64 minute = minuteStart(secsSinceEpoch, local.tm_gmtoff);
    const int year = local.tm_year + 1900;
    if (year < 0 || year > 9999) {
        char text[64];
        std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", year, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour, local.tm_min, local.tm_sec);
        return LocalTime {QString::fromLatin1(text), minute};
    }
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
    return LocalTime {QString(reinterpret_cast<const QChar *>(text), 19), minute};
}

} // namespace vbfleet

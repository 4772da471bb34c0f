#include "evaluation/TimeText.h"

#include "evaluation/TimeTextConversion.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace vbfleet {

namespace {

// The calendar date of a day counted from 1970-01-01 (proleptic Gregorian).
void civilFromDays(qint64 days, int &year, int &month, int &day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = int(qint64(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0));
}

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// The clock fields of secsSinceEpoch at offset seconds ahead of UTC,
// counted as plain days and seconds (no leap seconds, no change of offset).
struct tm plainLocal(qint64 secsSinceEpoch, long offset)
{
    const qint64 localSecs = secsSinceEpoch + offset;
    const qint64 days = floorDiv(localSecs, 86400);
    const qint64 intoDay = localSecs - days * 86400;
    int year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, year, month, day);
    struct tm local;
    std::memset(&local, 0, sizeof local);
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = int(intoDay / 3600);
    local.tm_min = int(intoDay / 60 % 60);
    local.tm_sec = int(intoDay % 60);
    return local;
}

// Whether the clock fields of local are those of secsSinceEpoch at offset
// seconds ahead of UTC, counted as plain days and seconds.
bool plainClock(qint64 secsSinceEpoch, long offset, const struct tm &local)
{
    const struct tm plain = plainLocal(secsSinceEpoch, offset);
    return plain.tm_year == local.tm_year && plain.tm_mon == local.tm_mon && plain.tm_mday == local.tm_mday
        && plain.tm_hour == local.tm_hour && plain.tm_min == local.tm_min && plain.tm_sec == local.tm_sec;
}

// The offset from UTC of one hour of UTC, as the C library gives it: glibc
// takes one lock for all threads with every conversion, and the threads of
// a pass convert two times each per project. An hour is taken only when
// its first and last second have the same offset and the plain clock of
// both (no leap second between) is the library's; every time in it is then
// converted from the offset alone.
struct ZoneHour {
    qint64 hour = std::numeric_limits<qint64>::min();
    long offset = 0;
    bool plain = false;
};

// Each thread's hours, for the zone named by TZ when they were taken: a
// process that sets TZ anew (and calls tzset) starts over.
struct ZoneHours {
    std::string zone;
    bool zoneSet = false;
    std::array<ZoneHour, 64> hours {};
};

void forgetOtherZones(ZoneHours &cache)
{
    const char *zone = std::getenv("TZ");
    if (cache.zoneSet == (zone != nullptr) && (!zone || cache.zone == zone))
        return;
    cache.zoneSet = zone != nullptr;
    cache.zone = zone ? zone : "";
    cache.hours.fill(ZoneHour());
}

// The offset for secsSinceEpoch, or nothing where only the library can say.
std::optional<long> cachedOffset(qint64 secsSinceEpoch)
{
    // Far beyond any file's time the library says (and the hour's ends stay
    // within range).
    constexpr qint64 kFar = qint64(1) << 50;
    if (secsSinceEpoch < -kFar || secsSinceEpoch > kFar)
        return std::nullopt;
    thread_local ZoneHours cache;
    forgetOtherZones(cache);
    const qint64 hour = floorDiv(secsSinceEpoch, 3600);
    ZoneHour &slot = cache.hours[size_t(hour & 63)];
    if (slot.hour != hour) {
        const qint64 first = hour * 3600;
        const qint64 last = first + 3599;
        const auto firstT = time_t(first);
        const auto lastT = time_t(last);
        struct tm a;
        struct tm b;
        slot.hour = hour;
        slot.plain = localtime_r(&firstT, &a) != nullptr && localtime_r(&lastT, &b) != nullptr
            && a.tm_gmtoff == b.tm_gmtoff && plainClock(first, a.tm_gmtoff, a) && plainClock(last, b.tm_gmtoff, b);
        slot.offset = slot.plain ? a.tm_gmtoff : 0;
    }
    return slot.plain ? std::optional<long>(slot.offset) : std::nullopt;
}

} // namespace

LocalTime localTime(qint64 secsSinceEpoch)
{
    // Two of these per project and refresh: the C library's conversion is
    // several times cheaper than a QDateTime and takes no lock of Qt's.
    struct tm local;
    long offset = 0;
    if (const std::optional<long> cached = cachedOffset(secsSinceEpoch)) {
        offset = *cached;
        local = plainLocal(secsSinceEpoch, offset);
    } else {
        const auto t = time_t(secsSinceEpoch);
        if (localtime_r(&t, &local) == nullptr)
            return qtLocalTime(secsSinceEpoch);
        offset = local.tm_gmtoff;
    }
    const qint64 minute = minuteStart(secsSinceEpoch, offset);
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

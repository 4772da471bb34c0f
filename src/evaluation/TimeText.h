#pragma once

#include <QString>

namespace vbfleet {

// A file time as the user reads it and as the rule compares it.
struct LocalTime {
    QString text; // "yyyy/mm/dd hh:nn:ss" in local time
    // The local minute the time falls in, as seconds since the epoch at
    // which that minute began: it grows with the time itself, also in the
    // hour that repeats when daylight saving ends and past the year 9999.
    qint64 minute = 0;
};

// Both from one conversion to local time.
LocalTime localTime(qint64 secsSinceEpoch);

// "yyyy/mm/dd hh:nn:ss" in local time, from seconds since the epoch.
QString fullTimeText(qint64 secsSinceEpoch);

// The start of the local minute that holds secsSinceEpoch, for a local time
// offsetSecs ahead of UTC. Floors before 1970 as after it, and an offset
// with seconds keeps the minutes of the local clock.
qint64 minuteStart(qint64 secsSinceEpoch, qint64 offsetSecs);

} // namespace vbfleet

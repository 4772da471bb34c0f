#pragma once

#include <QString>

namespace vbfleet {

// "yyyy/mm/dd hh:nn:ss" in local time, from seconds since the epoch.
QString fullTimeText(qint64 secsSinceEpoch);
// "yyyy/mm/dd hh:nn": fixed width, so comparing texts orders by time.
QString minuteText(qint64 secsSinceEpoch);
// The current local time as a full time text.
QString nowTimeText();

} // namespace vbfleet

#pragma once

#include "evaluation/TimeText.h"

namespace vbfleet {

// Qt's own conversion and formatting: what the Windows build shows, and
// where the C library cannot convert a time.
LocalTime qtLocalTime(qint64 secsSinceEpoch);

} // namespace vbfleet

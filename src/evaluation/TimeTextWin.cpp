#include "evaluation/TimeText.h"

#include "evaluation/TimeTextConversion.h"

namespace vbfleet {

// Qt converts through Windows' own time zone rules here.
LocalTime localTime(qint64 secsSinceEpoch)
{
    return qtLocalTime(secsSinceEpoch);
}

} // namespace vbfleet

#include "list/FileOwner.h"

namespace vbfleet {

// A replaced file keeps its place in the folder's security on Windows; the
// read-only attribute is refused before the write.
Result keepOwnerOf(const QString &, int)
{
    return Result::ok();
}

} // namespace vbfleet

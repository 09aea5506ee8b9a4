#pragma once

#include "core/LocalDateTime.h"

namespace tellaro {

// A moment as the user's clock showed it, with that clock's offset from UTC
// at the moment, in minutes (east of Greenwich positive: +60 for 17:59 in
// Paris in winter when it is 16:59 UTC).
struct ZonedDateTime
{
    LocalDateTime Local;
    int UtcOffsetMinutes = 0;
};

} // namespace tellaro

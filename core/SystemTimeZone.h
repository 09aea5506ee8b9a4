#pragma once

#include "core/ITimeZone.h"

namespace tellaro {

// The platform's time zone rules, as the C library's local time gives them
// (TZ, or the system's zone). The zone is read when the object is made.
// Instants before 1971 or from 2371 on are read as the same date 400 years
// on or back (the Gregorian calendar repeats every 400 years, weekdays
// included), so that every platform gives the same present-day rules there
// and none fails outside its own range.
class SystemTimeZone final : public ITimeZone
{
public:
    SystemTimeZone();
    std::int64_t UtcOffset(std::int64_t instant) const override;
};

} // namespace tellaro

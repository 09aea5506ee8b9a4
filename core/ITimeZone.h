#pragma once

#include <cstdint>

namespace tellaro {

// The rules of the user's time zone: how far its wall clock is ahead of UTC
// at each instant. Instants are seconds since 1970-01-01 00:00:00 UTC. The
// program takes them from the platform (SystemTimeZone); tests supply fixed
// rules.
class ITimeZone
{
public:
    virtual ~ITimeZone() = default;
    // The seconds to add to an instant to read the wall clock: 3600 in
    // Central European winter time, 7200 in its summer time.
    virtual std::int64_t UtcOffset(std::int64_t instant) const = 0;
};

} // namespace tellaro

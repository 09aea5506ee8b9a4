#pragma once

namespace tellaro {

// A local date and time as the user's clock shows it, with how far that
// clock is ahead of UTC at that moment (negative west of Greenwich).
struct LocalDateTime
{
    int Year = 2000;
    int Month = 1; // 1..12
    int Day = 1; // 1..31
    int Hour = 0; // 0..23
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
    int UtcOffsetMinutes = 0; // local time minus UTC, summer time included
};

} // namespace tellaro

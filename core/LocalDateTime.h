#pragma once

namespace tellaro {

// A local date and time as the user's clock shows it.
struct LocalDateTime
{
    int Year = 2000;
    int Month = 1; // 1..12
    int Day = 1; // 1..31
    int Hour = 0; // 0..23
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

} // namespace tellaro

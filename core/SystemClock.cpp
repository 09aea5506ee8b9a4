#include "core/SystemClock.h"

#include <chrono>
#include <ctime>

namespace tellaro {

namespace {

// Local time minus UTC at secs, in minutes: the local calendar fields read
// back as if they were UTC, less the moment itself.
int UtcOffsetMinutes(const std::tm& local, std::time_t secs)
{
#ifdef _WIN32
    std::tm copy = local;
    const std::time_t asUtc = _mkgmtime(&copy);
    return asUtc == static_cast<std::time_t>(-1) ? 0 : static_cast<int>((asUtc - secs) / 60);
#else
    (void)secs;
    return static_cast<int>(local.tm_gmtoff / 60);
#endif
}

} // namespace

LocalDateTime SystemClock::Now() const
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm {};
#ifdef _WIN32
    localtime_s(&tm, &secs);
#else
    localtime_r(&secs, &tm);
#endif
    LocalDateTime t;
    t.Year = tm.tm_year + 1900;
    t.Month = tm.tm_mon + 1;
    t.Day = tm.tm_mday;
    t.Hour = tm.tm_hour;
    t.Minute = tm.tm_min;
    t.Second = tm.tm_sec;
    t.Millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    t.UtcOffsetMinutes = UtcOffsetMinutes(tm, secs);
    return t;
}

std::chrono::nanoseconds SystemClock::Monotonic() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace tellaro

#include "core/SystemTimeZone.h"

#include "core/Calendar.h"

#include <ctime>

namespace tellaro {

namespace {

constexpr std::int64_t SecondsPer400Years = 146097 * SecondsPerDay;
const std::int64_t FirstReadable = DayNumber(1971, 1, 1) * SecondsPerDay;
const std::int64_t EndReadable = FirstReadable + SecondsPer400Years;

} // namespace

SystemTimeZone::SystemTimeZone()
{
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
}

std::int64_t SystemTimeZone::UtcOffset(std::int64_t instant) const
{
    if (instant < FirstReadable || instant >= EndReadable) {
        // Into [FirstReadable, EndReadable), one 400-year cycle, without
        // overflow for any instant.
        std::int64_t into
            = (instant % SecondsPer400Years - FirstReadable % SecondsPer400Years) % SecondsPer400Years;
        if (into < 0)
            into += SecondsPer400Years;
        instant = FirstReadable + into;
    }
    const auto t = static_cast<std::time_t>(instant);
    std::tm tm {};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0)
        return 0;
#else
    if (localtime_r(&t, &tm) == nullptr)
        return 0;
#endif
    const std::int64_t wall = DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * SecondsPerDay
        + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    return wall - instant;
}

} // namespace tellaro

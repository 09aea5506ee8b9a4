#include "core/SystemClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace tellaro;

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The moment a local time with its UTC offset stands for, in seconds since
// 1970 (UTC).
std::int64_t Moment(const LocalDateTime& t)
{
    return DaysFromCivil(t.Year, t.Month, t.Day) * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second
        - t.UtcOffsetMinutes * 60;
}

std::int64_t SecondsSince1970()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The wall clock's fields less its UTC offset are the moment it was read:
// whatever zone this machine is in, summer time included.
TEST(SystemClock, LocalTimeLessItsOffsetIsTheMoment)
{
    const SystemClock clock;
    const std::int64_t before = SecondsSince1970();
    const LocalDateTime now = clock.Now();
    const std::int64_t after = SecondsSince1970();
    EXPECT_GE(Moment(now), before);
    EXPECT_LE(Moment(now), after);
    EXPECT_EQ(now.UtcOffsetMinutes % 15, 0) << "zones are whole quarter hours";
}

#ifndef _WIN32
// The offset in zones east and west of Greenwich, a half hour included.
TEST(SystemClock, TheOffsetIsTheZones)
{
    const char* const saved = std::getenv("TZ");
    const std::optional<std::string> was = saved ? std::optional<std::string>(saved) : std::nullopt;
    struct Case
    {
        const char* zone;
        int minutes;
    };
    for (const Case& c : { Case { "UTC0", 0 }, Case { "<+0530>-5:30", 330 }, Case { "<-03>3", -180 } }) {
        SCOPED_TRACE(c.zone);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        const LocalDateTime now = SystemClock().Now();
        EXPECT_EQ(now.UtcOffsetMinutes, c.minutes);
        EXPECT_NEAR(static_cast<double>(Moment(now)), static_cast<double>(SecondsSince1970()), 2.0);
    }
    if (was)
        ::setenv("TZ", was->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
#endif

} // namespace

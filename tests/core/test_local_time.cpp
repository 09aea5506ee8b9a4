// Wall-clock times and instants: which instant a local time names on the
// nights the clocks change, where an offset change lies to the second, and
// the platform's zone rules (TZ) as SystemTimeZone reads them, held to the
// fixed rules the tariff tests price with.

#include "core/Calendar.h"
#include "core/LocalTime.h"
#include "core/SystemTimeZone.h"

#include "support/FakeTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

using namespace tellaro;
using tellaro::test::FakeTimeZone;

namespace {

std::int64_t Local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return LocalSeconds({ year, month, day, hour, minute, second, 0 });
}

std::int64_t Utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return Local(year, month, day, hour, minute, second); // UTC's wall clock is the instant
}

TEST(LocalTime, SecondsAndBack)
{
    EXPECT_EQ(Local(1970, 1, 1, 0, 0), 0);
    EXPECT_EQ(Local(1969, 12, 31, 23, 59, 59), -1);
    const LocalDateTime t = LocalDateTimeOf(Local(1583, 1, 1, 0, 0, 1));
    EXPECT_EQ(t.Year, 1583);
    EXPECT_EQ(t.Month, 1);
    EXPECT_EQ(t.Day, 1);
    EXPECT_EQ(t.Second, 1);
    const LocalDateTime u = LocalDateTimeOf(Local(2027, 12, 31, 23, 59, 59) + 1);
    EXPECT_EQ(u.Year, 2028);
    EXPECT_EQ(u.Hour, 0);
}

// Central European time: the clocks go from 02:00 to 03:00 on 28 March 2027
// and from 03:00 back to 02:00 on 31 October 2027, both at 01:00 UTC.
TEST(LocalTime, InstantOfAWallClockTime)
{
    const FakeTimeZone cet;
    EXPECT_EQ(InstantOfLocalTime(cet, Local(2027, 1, 8, 23, 58)), Utc(2027, 1, 8, 22, 58));
    EXPECT_EQ(InstantOfLocalTime(cet, Local(2027, 7, 1, 12, 0)), Utc(2027, 7, 1, 10, 0));
    // Just before and at the jump forward.
    EXPECT_EQ(InstantOfLocalTime(cet, Local(2027, 3, 28, 1, 59, 59)), Utc(2027, 3, 28, 0, 59, 59));
    EXPECT_EQ(InstantOfLocalTime(cet, Local(2027, 3, 28, 3, 0)), Utc(2027, 3, 28, 1, 0));
    // 02:30 never shows on the clock: read with the offset before the
    // change, it is the instant the clock shows 03:30.
    EXPECT_EQ(InstantOfLocalTime(cet, Local(2027, 3, 28, 2, 30)), Utc(2027, 3, 28, 1, 30));
    // 02:30 shows twice: the first.
    EXPECT_EQ(InstantOfLocalTime(cet, Local(2027, 10, 31, 2, 30)), Utc(2027, 10, 31, 0, 30));
    EXPECT_EQ(InstantOfLocalTime(cet, Local(2027, 10, 31, 3, 0)), Utc(2027, 10, 31, 2, 0));
    EXPECT_EQ(InstantOfLocalTime(cet, Local(2027, 10, 31, 1, 59, 59)), Utc(2027, 10, 30, 23, 59, 59));
}

// A time the clock gives carries its offset: it names one instant, on the
// night the clocks go back too.
TEST(LocalTime, AClocksTimeWithItsOffset)
{
    const FakeTimeZone cet;
    const std::int64_t first = Utc(2027, 10, 31, 0, 30);
    const LocalDateTime a = LocalDateTimeAt(cet, first);
    const LocalDateTime b = LocalDateTimeAt(cet, first + 3600);
    EXPECT_EQ(a.Hour, 2);
    EXPECT_EQ(a.Minute, 30);
    EXPECT_EQ(a.UtcOffsetMinutes, 120);
    EXPECT_EQ(b.Hour, 2);
    EXPECT_EQ(b.Minute, 30);
    EXPECT_EQ(b.UtcOffsetMinutes, 60);
    for (std::int64_t t = Utc(2027, 3, 27, 0, 0); t < Utc(2027, 3, 29, 0, 0); t += 600)
        ASSERT_EQ(InstantOf(LocalDateTimeAt(cet, t)), t);
    for (std::int64_t t = Utc(2027, 10, 30, 0, 0); t < Utc(2027, 11, 1, 0, 0); t += 600)
        ASSERT_EQ(InstantOf(LocalDateTimeAt(cet, t)), t);
    const FakeTimeZone newYork(-5 * 3600, false);
    EXPECT_EQ(LocalDateTimeAt(newYork, Utc(2027, 1, 1, 3, 0)).Day, 31);
    EXPECT_EQ(LocalDateTimeAt(newYork, Utc(2027, 1, 1, 3, 0)).UtcOffsetMinutes, -300);
}

TEST(LocalTime, FirstOffsetChangeToTheSecond)
{
    const FakeTimeZone cet;
    const std::int64_t change = Utc(2027, 3, 28, 1, 0);
    EXPECT_EQ(FirstOffsetChange(cet, change - 86400, change + 86400), change);
    EXPECT_EQ(FirstOffsetChange(cet, change - 1, change), change);
    EXPECT_EQ(FirstOffsetChange(cet, change - 86400, change - 1), std::nullopt);
    EXPECT_EQ(FirstOffsetChange(cet, change, change + 86400), std::nullopt);
    const std::int64_t back = Utc(2027, 10, 31, 1, 0);
    EXPECT_EQ(FirstOffsetChange(cet, back - 3600, back + 3600), back);
    const FakeTimeZone utc(0, false);
    EXPECT_EQ(FirstOffsetChange(utc, change - 86400, change + 86400), std::nullopt);
}

#ifndef _WIN32

// TZ set for the test's own process, the way a user's environment gives it.
class WithTimeZone
{
public:
    explicit WithTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~WithTimeZone()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

// The rules the tariff tests price with are the platform's for Berlin and
// London, hour by hour over years with and without the changes the tests
// use, 2100 included.
TEST(SystemTimeZone, ReadsThePlatformsRules)
{
    for (const auto& [name, standard] : { std::pair<const char*, std::int64_t> { "Europe/Berlin", 3600 },
             std::pair<const char*, std::int64_t> { "Europe/London", 0 } }) {
        SCOPED_TRACE(name);
        const WithTimeZone zone(name);
        const SystemTimeZone system;
        const FakeTimeZone fixed(standard);
        for (const int year : { 2026, 2027, 2099, 2100 }) {
            for (std::int64_t t = Utc(year, 1, 1, 0, 0); t < Utc(year + 1, 1, 1, 0, 0); t += 3600)
                ASSERT_EQ(system.UtcOffset(t), fixed.UtcOffset(t)) << year << " " << t;
        }
        // The change itself, to the second.
        const std::int64_t change = Utc(2027, 3, 28, 1, 0);
        EXPECT_EQ(system.UtcOffset(change - 1), standard);
        EXPECT_EQ(system.UtcOffset(change), standard + 3600);
    }
}

// Years outside the platform's own range are read as the same date 400
// years on or back: the rules of today, on every platform.
TEST(SystemTimeZone, YearsFarAwayReadAsTheSameDate400YearsOn)
{
    const WithTimeZone zone("Europe/Berlin");
    const SystemTimeZone system;
    const std::int64_t cycle = 146097 * SecondsPerDay;
    for (const std::int64_t t : { Utc(2027, 7, 1, 12, 0), Utc(2027, 1, 1, 12, 0), Utc(2027, 3, 28, 1, 0) }) {
        EXPECT_EQ(system.UtcOffset(t - cycle), system.UtcOffset(t)); // 1627
        EXPECT_EQ(system.UtcOffset(t + 4 * cycle), system.UtcOffset(t)); // 3627
    }
    // The first and last moments a tariff prices, and far beyond.
    EXPECT_EQ(system.UtcOffset(Utc(1583, 1, 1, 0, 0)), 3600);
    EXPECT_EQ(system.UtcOffset(Utc(4099, 7, 1, 0, 0)), 7200);
    // Any instant at all gives an offset of the zone, at once.
    for (const std::int64_t t :
        { std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max() })
        EXPECT_TRUE(system.UtcOffset(t) == 3600 || system.UtcOffset(t) == 7200) << t;
}

#endif

} // namespace

#pragma once

#include <cstdint>
#include <optional>

namespace tellaro {

// Dates of the Gregorian calendar as day numbers: day 0 is 1970-01-01, and
// each later day one more (earlier days negative). The tariffs' calendar:
// weekdays, holidays by rule, Easter. Valid for the years 1583 to 4099, the
// years a tariff prices (the Gregorian calendar and its Easter rule hold
// there); the arithmetic itself holds for any year.

struct CivilDate
{
    int Year = 1970;
    int Month = 1; // 1..12
    int Day = 1; // 1..31
};

inline constexpr int FirstCalendarYear = 1583;
inline constexpr int LastCalendarYear = 4099;
inline constexpr std::int64_t SecondsPerDay = 86400;

// Monday 0 ... Sunday 6.
enum class Weekday
{
    Mon,
    Tue,
    Wed,
    Thu,
    Fri,
    Sat,
    Sun,
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// True for a date whose month is 1..12 and whose day exists in that month.
bool IsValidDate(int year, int month, int day);

std::int64_t DayNumber(int year, int month, int day);
std::int64_t DayNumber(const CivilDate& date);
CivilDate DateOfDay(std::int64_t dayNumber);
Weekday WeekdayOf(std::int64_t dayNumber);

// The day number of Western Easter Sunday of the year (the Gregorian
// computus).
std::int64_t EasterSunday(int year);

// The day number of the nth (1..5) given weekday of the month, or of its last
// one with n = 0; none when the month has no nth one (a fifth Monday).
std::optional<std::int64_t> NthWeekdayOfMonth(int year, int month, Weekday weekday, int n);

} // namespace tellaro

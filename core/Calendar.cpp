#include "core/Calendar.h"

namespace tellaro {

namespace {

// Integer division that rounds towards minus infinity.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month == 2 && IsLeapYear(year))
        return 29;
    return days[month - 1];
}

bool IsValidDate(int year, int month, int day)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// The days-from-civil count of H. Hinnant's date algorithms: years begin in
// March, so the leap day is the last day of its year, in 400-year eras.
std::int64_t DayNumber(int year, int month, int day)
{
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::int64_t DayNumber(const CivilDate& date)
{
    return DayNumber(date.Year, date.Month, date.Day);
}

CivilDate DateOfDay(std::int64_t dayNumber)
{
    const std::int64_t z = dayNumber + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.Day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.Month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    date.Year = static_cast<int>(yearOfEra + era * 400 + (date.Month <= 2 ? 1 : 0));
    return date;
}

Weekday WeekdayOf(std::int64_t dayNumber)
{
    // 1970-01-01 was a Thursday.
    const std::int64_t monday0 = ((dayNumber + 3) % 7 + 7) % 7;
    return static_cast<Weekday>(monday0);
}

// The anonymous Gregorian algorithm (Meeus, "Astronomical Algorithms"): the
// Paschal full moon from the Metonic cycle with the solar and lunar
// corrections of the Gregorian reform, then the Sunday after it.
std::int64_t EasterSunday(int year)
{
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return DayNumber(year, month, day);
}

std::optional<std::int64_t> NthWeekdayOfMonth(int year, int month, Weekday weekday, int n)
{
    const auto wanted = static_cast<int>(weekday);
    if (n == 0) {
        const std::int64_t last = DayNumber(year, month, DaysInMonth(year, month));
        const int back = (static_cast<int>(WeekdayOf(last)) - wanted + 7) % 7;
        return last - back;
    }
    const std::int64_t first = DayNumber(year, month, 1);
    const int ahead = (wanted - static_cast<int>(WeekdayOf(first)) + 7) % 7;
    const std::int64_t day = first + ahead + 7 * (n - 1);
    if (DateOfDay(day).Month != month)
        return std::nullopt;
    return day;
}

} // namespace tellaro

// The tariffs' calendar: day numbers and weekdays, Western Easter over the
// whole range of years a tariff prices, the nth weekday of a month, the
// holiday rules of [holidays], and holidays computed for the year of the day
// asked about.

#include "core/Calendar.h"
#include "core/HolidayCalendar.h"
#include "core/HolidayRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;

namespace {

std::string DateText(std::int64_t day)
{
    const CivilDate d = DateOfDay(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
    return text;
}

struct KnownDay
{
    CivilDate date;
    std::int64_t number;
    Weekday weekday;
};

TEST(Calendar, DayNumbersAndWeekdaysOfKnownDates)
{
    const KnownDay days[] = {
        { { 1583, 1, 1 }, -141349, Weekday::Sat },
        { { 1600, 2, 29 }, -135081, Weekday::Tue }, // a leap day of a century year
        { { 1969, 12, 31 }, -1, Weekday::Wed },
        { { 1970, 1, 1 }, 0, Weekday::Thu },
        { { 2000, 2, 29 }, 11016, Weekday::Tue },
        { { 2027, 1, 8 }, 20826, Weekday::Fri },
        { { 2100, 3, 1 }, 47541, Weekday::Mon }, // 2100 has no 29 February
        { { 4099, 12, 31 }, 777966, Weekday::Thu },
    };
    for (const KnownDay& d : days) {
        SCOPED_TRACE(DateText(d.number));
        EXPECT_EQ(DayNumber(d.date), d.number);
        EXPECT_EQ(WeekdayOf(d.number), d.weekday);
        const CivilDate back = DateOfDay(d.number);
        EXPECT_EQ(back.Year, d.date.Year);
        EXPECT_EQ(back.Month, d.date.Month);
        EXPECT_EQ(back.Day, d.date.Day);
    }
    EXPECT_EQ(DayNumber(2100, 3, 1) - DayNumber(2100, 2, 28), 1);
    EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);
}

TEST(Calendar, EveryDayOfTheRangeFollowsTheDayBefore)
{
    std::int64_t day = DayNumber(FirstCalendarYear, 1, 1);
    CivilDate previous = DateOfDay(day);
    for (++day; day <= DayNumber(LastCalendarYear, 12, 31); ++day) {
        const CivilDate date = DateOfDay(day);
        const bool nextDay
            = date.Year == previous.Year && date.Month == previous.Month && date.Day == previous.Day + 1;
        const bool nextMonth = date.Day == 1 && previous.Day == DaysInMonth(previous.Year, previous.Month)
            && ((date.Month == previous.Month + 1 && date.Year == previous.Year)
                || (date.Month == 1 && previous.Month == 12 && date.Year == previous.Year + 1));
        ASSERT_TRUE(nextDay || nextMonth) << DateText(day);
        ASSERT_EQ(DayNumber(date), day);
        ASSERT_EQ(static_cast<int>(WeekdayOf(day)), (static_cast<int>(WeekdayOf(day - 1)) + 1) % 7);
        previous = date;
    }
}

// Western Easter Sunday as the church's tables give it (ncal -e prints the
// same): the first year of the Gregorian reckoning, century years whose
// corrections change, the earliest (22 March) and latest (25 April) dates,
// the years around 2100 where a rule without the century corrections goes
// wrong, and the last year priced.
TEST(Calendar, WesternEaster)
{
    const std::pair<int, const char*> easter[] = {
        { 1583, "1583-04-10" },
        { 1600, "1600-04-02" },
        { 1700, "1700-04-11" },
        { 1818, "1818-03-22" },
        { 1943, "1943-04-25" },
        { 2024, "2024-03-31" },
        { 2027, "2027-03-28" },
        { 2038, "2038-04-25" },
        { 2099, "2099-04-12" },
        { 2100, "2100-03-28" },
        { 2285, "2285-03-22" },
        { 4099, "4099-04-19" },
    };
    for (const auto& [year, date] : easter) {
        EXPECT_EQ(DateText(EasterSunday(year)), date) << year;
        EXPECT_EQ(WeekdayOf(EasterSunday(year)), Weekday::Sun) << year;
    }
}

TEST(Calendar, NthWeekdayOfTheMonth)
{
    EXPECT_EQ(DateText(*NthWeekdayOfMonth(2027, 5, Weekday::Mon, 0)), "2027-05-31");
    EXPECT_EQ(DateText(*NthWeekdayOfMonth(2027, 3, Weekday::Sun, 1)), "2027-03-07");
    EXPECT_EQ(DateText(*NthWeekdayOfMonth(2027, 3, Weekday::Sun, 0)), "2027-03-28");
    EXPECT_EQ(DateText(*NthWeekdayOfMonth(2027, 11, Weekday::Thu, 4)), "2027-11-25");
    // A month's own first day.
    EXPECT_EQ(DateText(*NthWeekdayOfMonth(2027, 1, Weekday::Fri, 1)), "2027-01-01");
    EXPECT_EQ(DateText(*NthWeekdayOfMonth(2027, 1, Weekday::Fri, 5)), "2027-01-29");
    // February 2027 has four Mondays; February 2100, no leap day, ends on a Sunday.
    EXPECT_FALSE(NthWeekdayOfMonth(2027, 2, Weekday::Mon, 5));
    EXPECT_EQ(DateText(*NthWeekdayOfMonth(2100, 2, Weekday::Sun, 0)), "2100-02-28");
}

struct RuleCase
{
    const char* rule;
    int year;
    const char* day; // nullptr: none that year
};

TEST(HolidayRule, DaysTheRulesName)
{
    const RuleCase cases[] = {
        { "01-01", 2027, "2027-01-01" },
        { "12-25", 4099, "4099-12-25" },
        { "02-29", 2028, "2028-02-29" },
        { "02-29", 2027, nullptr },
        { "02-29", 2100, nullptr },
        { "easter", 2027, "2027-03-28" },
        { "EASTER+1", 2027, "2027-03-29" },
        { "easter-2", 2027, "2027-03-26" },
        { "easter-2", 2100, "2100-03-26" },
        { "easter+49", 2099, "2099-05-31" },
        { "easter-48", 2027, "2027-02-08" },
        { "05-Mon-last", 2027, "2027-05-31" },
        { "05-mon-LAST", 2026, "2026-05-25" },
        { "11-Thu-4", 2027, "2027-11-25" },
        { "02-Mon-5", 2027, nullptr },
        { "02-Mon-5", 2016, "2016-02-29" },
        { "2027-06-04", 2027, "2027-06-04" },
        { "2027-06-04", 2028, nullptr },
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " " + std::to_string(c.year));
        std::string problem;
        const auto rule = HolidayRule::Read(c.rule, &problem);
        ASSERT_TRUE(rule) << problem;
        const auto day = rule->DayFor(c.year);
        if (c.day == nullptr)
            EXPECT_FALSE(day);
        else
            EXPECT_EQ(day ? DateText(*day) : "none", c.day);
    }
}

TEST(HolidayRule, RefusesWhatNamesNoDay)
{
    const std::pair<const char*, const char*> refused[] = {
        { "13-01", "is not a day of the year" },
        { "02-30", "is not a day of the year" },
        { "1-01", "is not a holiday rule (MM-DD, easter+N, MM-Day-N or YYYY-MM-DD)" },
        { "01-01-01", "is not a holiday rule (MM-DD, easter+N, MM-Day-N or YYYY-MM-DD)" },
        { "easter+", "is not a holiday rule (easter, easter+N or easter-N)" },
        { "easter*2", "is not a holiday rule (easter, easter+N or easter-N)" },
        { "easter+367", "is too far from Easter: at most 366 days" },
        { "eastern", "is not a holiday rule (easter, easter+N or easter-N)" },
        { "05-Mon-6", "names no week of the month (1 to 5, or last)" },
        { "05-Mon-0", "names no week of the month (1 to 5, or last)" },
        { "05-Moon-1", "is not a holiday rule (MM-DD, easter+N, MM-Day-N or YYYY-MM-DD)" },
        { "13-Mon-1", "is not a month of the year" },
        { "2027-02-29", "is not a date" },
        { "1582-12-25", "is outside the years 1583 to 4099" },
        { "4100-01-01", "is outside the years 1583 to 4099" },
        { "", "is not a holiday rule (MM-DD, easter+N, MM-Day-N or YYYY-MM-DD)" },
        { "01-01-Mon-1", "is not a holiday rule (MM-DD, easter+N, MM-Day-N or YYYY-MM-DD)" },
    };
    for (const auto& [text, why] : refused) {
        std::string problem;
        EXPECT_FALSE(HolidayRule::Read(text, &problem)) << text;
        EXPECT_EQ(problem, why) << text;
    }
}

TEST(HolidayCalendar, ComputesTheYearOfEachDayAskedAbout)
{
    const std::vector<HolidayRule> rules
        = { *HolidayRule::Read("easter-2"), *HolidayRule::Read("12-31"), *HolidayRule::Read("01-01") };
    HolidayCalendar calendar(rules);
    // Good Friday of 2027, then of 2028 as a program left running over New
    // Year asks for it, then 2027 again.
    EXPECT_TRUE(calendar.IsHoliday(DayNumber(2027, 3, 26)));
    EXPECT_FALSE(calendar.IsHoliday(DayNumber(2028, 3, 26)));
    EXPECT_TRUE(calendar.IsHoliday(DayNumber(2028, 4, 14)));
    EXPECT_FALSE(calendar.IsHoliday(DayNumber(2027, 4, 14)));
    EXPECT_TRUE(calendar.IsHoliday(DayNumber(2027, 3, 26)));
    // Both sides of New Year.
    EXPECT_TRUE(calendar.IsHoliday(DayNumber(2027, 12, 31)));
    EXPECT_TRUE(calendar.IsHoliday(DayNumber(2028, 1, 1)));
    EXPECT_FALSE(calendar.IsHoliday(DayNumber(2028, 1, 2)));
}

TEST(HolidayCalendar, DaysFromEasterThatFallInAnotherYear)
{
    // Easter 2027 is 28 March: 280 days on is 2 January 2028; Easter 2028 is
    // 16 April: 300 days back is 21 June 2027.
    const std::vector<HolidayRule> rules
        = { *HolidayRule::Read("easter+280"), *HolidayRule::Read("easter-300") };
    HolidayCalendar calendar(rules);
    EXPECT_TRUE(calendar.IsHoliday(DayNumber(2028, 1, 2)));
    EXPECT_TRUE(calendar.IsHoliday(DayNumber(2027, 6, 21)));
    EXPECT_FALSE(calendar.IsHoliday(DayNumber(2027, 1, 2)));
}

TEST(HolidayCalendar, NoRulesNoHolidays)
{
    const std::vector<HolidayRule> none;
    HolidayCalendar calendar(none);
    EXPECT_FALSE(calendar.IsHoliday(DayNumber(2027, 1, 1)));
}

} // namespace

#include "core/DateTimeText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tellaro;

namespace {

LocalDateTime At(int hour, int minute, int second, int millisecond = 0)
{
    LocalDateTime time;
    time.Hour = hour;
    time.Minute = minute;
    time.Second = second;
    time.Millisecond = millisecond;
    return time;
}

LocalDateTime On(int year, int month, int day)
{
    LocalDateTime date;
    date.Year = year;
    date.Month = month;
    date.Day = day;
    return date;
}

using Adjust = std::function<void(RegionalSettings&)>;

const Adjust Defaults = [](RegionalSettings&) {};
const Adjust LeadingZero = [](RegionalSettings& r) { r.HourLeadingZero = true; };
const Adjust MarkerFirst = [](RegionalSettings& r) { r.TimeMarkerFirst = true; };
const Adjust TwentyFour = [](RegionalSettings& r) { r.TwentyFourHourClock = true; };
const Adjust TwentyFourLeadingZero = [](RegionalSettings& r) {
    r.TwentyFourHourClock = true;
    r.HourLeadingZero = true;
    r.TimeMarkerFirst = true; // no marker on a 24-hour clock, wherever it would stand
};

struct TimeCase
{
    const char* name;
    Adjust adjust;
    LocalDateTime time;
    std::string expected;
};

TEST(FormatTimeOfDay, FollowsTheClockSettings)
{
    const std::vector<TimeCase> cases {
        { "midnight is 12 am", Defaults, At(0, 5, 9), "12:05:09 am" },
        { "last morning hour", Defaults, At(11, 59, 59), "11:59:59 am" },
        { "noon is 12 pm", Defaults, At(12, 0, 0), "12:00:00 pm" },
        { "one in the afternoon", Defaults, At(13, 1, 2), "1:01:02 pm" },
        { "last hour", Defaults, At(23, 59, 59), "11:59:59 pm" },
        { "seconds are cut, not rounded", Defaults, At(9, 30, 59, 999), "9:30:59 am" },
        { "leading zero, morning", LeadingZero, At(9, 0, 0), "09:00:00 am" },
        { "leading zero, midnight", LeadingZero, At(0, 0, 0), "12:00:00 am" },
        { "leading zero, afternoon", LeadingZero, At(13, 0, 0), "01:00:00 pm" },
        { "leading zero, two-digit hour", LeadingZero, At(22, 10, 0), "10:10:00 pm" },
        { "marker in front", MarkerFirst, At(13, 4, 5), "pm 1:04:05" },
        { "marker in front, morning", MarkerFirst, At(0, 4, 5), "am 12:04:05" },
        { "24-hour clock, midnight", TwentyFour, At(0, 0, 0), "0:00:00" },
        { "24-hour clock, noon", TwentyFour, At(12, 0, 0), "12:00:00" },
        { "24-hour clock, last second", TwentyFour, At(23, 59, 59), "23:59:59" },
        { "24-hour clock with leading zero", TwentyFourLeadingZero, At(7, 8, 9), "07:08:09" },
        { "other separator and markers",
            [](RegionalSettings& r) {
                r.TimeSeparator = ".";
                r.TimeAMString = "vorm.";
                r.TimePMString = "nachm.";
            },
            At(15, 5, 6), "3.05.06 nachm." },
        { "UTF-8 marker in front",
            [](RegionalSettings& r) {
                r.TimeMarkerFirst = true;
                r.TimePMString = "\u4E0B\u5348";
            },
            At(14, 0, 0), "\u4E0B\u5348 2:00:00" },
        { "empty marker adds no blank", [](RegionalSettings& r) { r.TimeAMString.clear(); }, At(1, 2, 3),
            "1:02:03" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegionalSettings regional;
        c.adjust(regional);
        EXPECT_EQ(FormatTimeOfDay(c.time, regional), c.expected);
    }
}

struct DateCase
{
    std::string pattern;
    LocalDateTime date;
    std::string expected;
    std::string separator = "/";
};

TEST(FormatDate, FollowsTheShortDatePattern)
{
    const LocalDateTime march5 = On(2026, 3, 5);
    const std::vector<DateCase> cases {
        // The fallback pattern: a lower-case m is the month.
        { "m/d/yy", march5, "3/5/26" },
        { "m/d/yy", On(2009, 12, 25), "12/25/09" },
        { "mm/dd/yy", march5, "03/05/26" },
        { "M/d/yyyy", march5, "3/5/2026" },
        { "dd/MM/yyyy", march5, "05/03/2026" },
        { "dd/MM/yyyy", On(2026, 11, 30), "30/11/2026" },
        { "dd/MM/yyyy", march5, "05.03.2026", "." },
        { "dd/MM/yyyy", march5, "05 - 03 - 2026", " - " },
        { "yyyy-MM-dd", march5, "2026-03-05", "." }, // other characters stand for themselves
        { "d MMM yyyy", march5, "5 Mar 2026" },
        { "MMMM d, yyyy", march5, "March 5, 2026" },
        { "d 'de' MMMM 'de' yyyy", march5, "5 de March de 2026" },
        { "\"x\"d", march5, "x5" },
        { "'d/M/y' d", march5, "d/M/y 5" }, // pattern letters inside quotes are text
        { "d'' M", march5, "5 3" },
        { "d 'open", march5, "5 open" }, // an unclosed quote runs to the end
        { "DD/MM/YYYY", march5, "05/03/2026" }, // letters in either case
        { "y", march5, "26" },
        { "yy", On(2005, 1, 1), "05" },
        { "y", On(2000, 1, 1), "00" },
        { "yyy", march5, "2026" },
        { "yyyy", On(987, 1, 1), "0987" },
        { "ddd d", march5, "Thu 5" },
        { "dddd", On(2000, 1, 1), "Saturday" },
        { "dddd", On(1900, 3, 1), "Thursday" },
        { "d\u00B7M", march5, "5\u00B73" },
        { "", march5, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern + " with separator " + c.separator);
        RegionalSettings regional;
        regional.ShortDatePattern = c.pattern;
        regional.DateSeparator = c.separator;
        EXPECT_EQ(FormatDate(c.date, regional), c.expected);
    }
}

TEST(FormatDate, UsesTheRegionalMonthNames)
{
    RegionalSettings regional;
    regional.ShortDatePattern = "d. MMMM yyyy (MMM)";
    regional.LongMonthNames[2] = "M\u00E4rz";
    regional.ShortMonthNames[2] = "M\u00E4r";
    EXPECT_EQ(FormatDate(On(2026, 3, 5), regional), "5. M\u00E4rz 2026 (M\u00E4r)");
    regional.ShortDatePattern = "MMMM";
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(FormatDate(On(2026, month, 1), regional), regional.LongMonthNames[month - 1]) << month;
}

} // namespace

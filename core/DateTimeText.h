#pragma once

#include "core/LocalDateTime.h"
#include "core/RegionalSettings.h"

#include <string>
#include <vector>

namespace tellaro {

// The clock's text: hour, separator, minutes (two digits), separator, seconds
// (two digits, cut, not rounded). The hour has two digits only with the
// leading-zero setting. On a 12-hour clock the hour runs 12, 1..11 and the
// marker (am for hours 0..11, pm for 12..23) follows after one blank, or
// stands in front followed by one blank. UTF-8.
std::string FormatTimeOfDay(const LocalDateTime& time, const RegionalSettings& regional);

// The date as the short date pattern says: d/dd day, M/MM month (a lower-case
// m is the month too), MMM/MMMM short and long month names, y/yy the last two
// digits of the year, yyyy the full year, / the date separator, quoted text
// ('...' or "...") and any other character stand for themselves. UTF-8.
std::string FormatDate(const LocalDateTime& date, const RegionalSettings& regional);

// One element of a short date pattern, as FormatDate reads it: the one
// reading of the pattern's letters, for writing dates and reading them back.
struct DatePatternPart
{
    enum Kind
    {
        Day, // d, dd
        DayName, // ddd short, dddd (or longer) long English name
        Month, // m, mm
        MonthName, // mmm short, mmmm (or longer) long name
        Year, // y, yy the last two digits; yyy, yyyy (or longer) the full year
        Text, // stands for itself
    };
    Kind kind = Text;
    std::size_t letters = 0; // the length of the letter run
    std::string text; // Text: what it stands for (the date separator for '/', a quote's content), UTF-8
    std::string shown; // the part as a message shows the pattern ('/' as the date separator)
};

// The parts of a pattern, in order. Letters are read without regard to case,
// so the fallback pattern "m/d/yy" shows the month first; an unclosed quote
// runs to the end.
std::vector<DatePatternPart> SplitDatePattern(const std::string& pattern, const std::string& dateSeparator);

} // namespace tellaro

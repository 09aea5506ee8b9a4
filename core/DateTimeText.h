#pragma once

#include "core/Clock.h"
#include "core/RegionalSettings.h"

#include <string>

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

} // namespace tellaro

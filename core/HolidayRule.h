#pragma once

#include "core/Calendar.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// One rule of a tariff's [holidays]: the day it names in each year.
//   MM-DD        that day every year (02-29 in leap years only)
//   easter       Western (Gregorian) Easter Sunday; easter+N, easter-N the
//                day N days after or before it (N up to 366)
//   MM-Day-N     the Nth (1 to 5, or last) Mon..Sun of the month; a month
//                without a fifth one has none that year
//   YYYY-MM-DD   that one date (years 1583 to 4099)
// Keywords and day names in any case.
class HolidayRule
{
public:
    // The rule a text states; none, with the reason in `problem` (words that
    // follow the quoted text), for any other text.
    static std::optional<HolidayRule> Read(std::string_view text, std::string* problem = nullptr);

    // The day the rule names for `year` (of the calendar computation: for
    // easter-N it may lie in the year before), or none.
    std::optional<std::int64_t> DayFor(int year) const;

    // True when the day it names for a year can lie in another year.
    bool CanCrossYears() const { return m_kind == Kind::Easter; }

private:
    enum class Kind
    {
        EveryYear,
        Easter,
        NthWeekday,
        OneDate,
    };
    Kind m_kind = Kind::EveryYear;
    int m_year = 0;
    int m_month = 1;
    int m_day = 1; // the day of the month, the days from Easter, or the week (0: the last)
    Weekday m_weekday = Weekday::Mon;
};

} // namespace tellaro

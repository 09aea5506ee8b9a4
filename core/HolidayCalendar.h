#pragma once

#include "core/HolidayRule.h"

#include <cstdint>
#include <vector>

namespace tellaro {

// Which days a tariff's holiday rules name, computed for the year of each
// day asked about (a program left running over New Year gets the new year's
// Easter). Keeps the last year's days; one per priced call, not shared.
class HolidayCalendar
{
public:
    explicit HolidayCalendar(const std::vector<HolidayRule>& rules);

    bool IsHoliday(std::int64_t dayNumber);

private:
    const std::vector<HolidayRule>& m_rules;
    int m_year = 0;
    bool m_known = false;
    std::vector<std::int64_t> m_days; // the year's holidays, in order
};

} // namespace tellaro

#include "core/HolidayCalendar.h"

#include <algorithm>

namespace tellaro {

HolidayCalendar::HolidayCalendar(const std::vector<HolidayRule>& rules)
    : m_rules(rules)
{ }

bool HolidayCalendar::IsHoliday(std::int64_t dayNumber)
{
    if (m_rules.empty())
        return false;
    const int year = DateOfDay(dayNumber).Year;
    if (!m_known || year != m_year) {
        m_days.clear();
        const std::int64_t first = DayNumber(year, 1, 1);
        const std::int64_t end = DayNumber(year + 1, 1, 1);
        for (const HolidayRule& rule : m_rules) {
            // A day counted from Easter may fall in the year before or after
            // the one it is computed for.
            const int from = rule.CanCrossYears() ? year - 1 : year;
            const int to = rule.CanCrossYears() ? year + 1 : year;
            for (int y = from; y <= to; ++y) {
                const auto day = rule.DayFor(y);
                if (day && *day >= first && *day < end)
                    m_days.push_back(*day);
            }
        }
        std::sort(m_days.begin(), m_days.end());
        m_year = year;
        m_known = true;
    }
    return std::binary_search(m_days.begin(), m_days.end(), dayNumber);
}

} // namespace tellaro

#include "tools/MonthTotals.h"

#include "core/Errors.h"

#include <algorithm>

namespace tellaro::logtool {

void MonthTotals::Add(const CallDate& date, std::int64_t cost)
{
    const std::int64_t key = static_cast<std::int64_t>(date.Year) * 12 + date.Month - 1;
    if (m_last == nullptr || key != m_lastKey) {
        m_last = &m_months[key];
        m_lastKey = key;
    }
    Month& month = *m_last;
    if (month.calls == 0) {
        month.year = date.Year;
        month.month = date.Month;
    }
    ++month.calls;
    if (__builtin_add_overflow(month.cost, cost, &month.cost))
        throw Error("The costs add up to more than this tool can count");
}

std::vector<MonthTotals::Month> MonthTotals::InOrder() const
{
    std::vector<Month> months;
    months.reserve(m_months.size());
    for (const auto& entry : m_months)
        months.push_back(entry.second);
    std::sort(months.begin(), months.end(), [](const Month& a, const Month& b) {
        return a.year != b.year ? a.year < b.year : a.month < b.month;
    });
    return months;
}

} // namespace tellaro::logtool

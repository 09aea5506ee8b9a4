#include "tools/MonthTotals.h"

#include "core/Errors.h"

namespace tellaro::logtool {

void MonthTotals::AddToNewMonth(const CallDate& date, std::int64_t cost)
{
    const std::int64_t key = static_cast<std::int64_t>(date.Year) * 12 + date.Month - 1;
    if (m_months.empty()) {
        m_firstKey = key;
        m_months.resize(1);
    } else if (key < m_firstKey) {
        m_months.insert(m_months.begin(), static_cast<std::size_t>(m_firstKey - key), Month {});
        m_firstKey = key;
    } else if (key - m_firstKey >= static_cast<std::int64_t>(m_months.size())) {
        m_months.resize(static_cast<std::size_t>(key - m_firstKey + 1));
    }
    Month& month = m_months[static_cast<std::size_t>(key - m_firstKey)];
    if (month.calls == 0) {
        month.year = date.Year;
        month.month = date.Month;
    }
    ++month.calls;
    if (__builtin_add_overflow(month.cost, cost, &month.cost))
        throw Error("The costs add up to more than this tool can count");
}

void MonthTotals::AddAll(const MonthTotals& other)
{
    for (const Month& theirs : other.m_months) {
        if (theirs.calls == 0)
            continue;
        const CallDate date { theirs.year, theirs.month, 1 };
        // Its first call makes the month; the rest are added to it.
        AddToNewMonth(date, theirs.cost);
        Month& month = m_months[static_cast<std::size_t>(
            static_cast<std::int64_t>(theirs.year) * 12 + theirs.month - 1 - m_firstKey)];
        month.calls += theirs.calls - 1;
    }
}

std::vector<MonthTotals::Month> MonthTotals::InOrder() const
{
    std::vector<Month> months;
    for (const Month& month : m_months)
        if (month.calls > 0)
            months.push_back(month);
    return months;
}

} // namespace tellaro::logtool

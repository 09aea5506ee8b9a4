/*
 * Counts calls in one tally per calendar month, held in a vector without gaps that grows at either
 * end, beside an overall tally and the date range.
 */
#include "report/CallTotals.h"

namespace tellaro::report {

void CallTotals::Add(const ReportCall& call)
{
    // January 2027 gives 24324. If that is the first month, a call of November 2026, 24322,
    // inserts two empty tallies in front.
    const int key = call.Date.Year * 12 + call.Date.Month - 1;
    if (m_months.empty()) {
        m_firstMonth = key;
        m_months.resize(1);
    } else if (key < m_firstMonth) {
        m_months.insert(m_months.begin(), static_cast<std::size_t>(m_firstMonth - key), Tally {});
        m_firstMonth = key;
    } else if (key - m_firstMonth >= static_cast<int>(m_months.size())) {
        m_months.resize(static_cast<std::size_t>(key - m_firstMonth) + 1);
    }
    m_months[static_cast<std::size_t>(key - m_firstMonth)].Add(call);
    // Zero calls marks the dates as unset, so m_all counts the call only after both tests.
    if (m_all.calls == 0 || call.Date < m_first)
        m_first = call.Date;
    if (m_all.calls == 0 || call.Date > m_last)
        m_last = call.Date;
    m_all.Add(call);
}

std::vector<CallTotals::Month> CallTotals::Months() const
{
    std::vector<Month> months;
    for (std::size_t i = 0; i < m_months.size(); ++i) {
        const int key = m_firstMonth + static_cast<int>(i);
        if (m_months[i].calls > 0)
            months.push_back({ key / 12, key % 12 + 1, m_months[i] });
    }
    return months;
}

} // namespace tellaro::report

#include "report/CallTotals.h"

namespace tellaro::report {

void CallTotals::Add(const ReportCall& call)
{
    Tally& month = m_months[call.Date.Year * 12 + call.Date.Month - 1];
    month.Add(call);
    if (m_all.calls == 0 || call.Date < m_first)
        m_first = call.Date;
    if (m_all.calls == 0 || call.Date > m_last)
        m_last = call.Date;
    m_all.Add(call);
}

std::vector<CallTotals::Month> CallTotals::Months() const
{
    std::vector<Month> months;
    for (const auto& [key, tally] : m_months)
        months.push_back({ key / 12, key % 12 + 1, tally });
    return months;
}

} // namespace tellaro::report

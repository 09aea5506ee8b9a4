#pragma once

#include "tools/MonthTotals.h"

#include "core/CallLogReader.h"
#include "core/Errors.h"

#include <cstdint>

namespace tellaro::logtool {

// The calls of a log, or of one piece of it, counted together: how many,
// their cost, the first and the last call's date, and the calls and cost of
// each month. Costs are summed exactly, in thousandths. Both the summary and
// the chart start from these.
class CallTotals
{
public:
    // Counts one call. Throws tellaro::Error when the costs add up beyond
    // what 64 bits of thousandths hold.
    void Add(const CallDate& date, std::int64_t cost)
    {
        if (__builtin_add_overflow(m_total, cost, &m_total))
            throw Error("The costs add up to more than this tool can count");
        if (m_calls == 0 || date < m_first)
            m_first = date;
        if (m_calls == 0 || date > m_last)
            m_last = date;
        ++m_calls;
        m_months.Add(date, cost);
    }

    // Adds the calls of `other` (a later piece of the same log), as if they
    // had been counted here. Throws as Add.
    void AddAll(const CallTotals& other);

    // No calls; the months' memory is kept for the next piece.
    void Clear();

    std::uint64_t Calls() const { return m_calls; }
    std::int64_t Total() const { return m_total; }
    // Of the first and the last call by date; for no call, the empty date.
    const CallDate& First() const { return m_first; }
    const CallDate& Last() const { return m_last; }
    const MonthTotals& Months() const { return m_months; }

private:
    std::uint64_t m_calls = 0;
    std::int64_t m_total = 0;
    CallDate m_first;
    CallDate m_last;
    MonthTotals m_months;
};

} // namespace tellaro::logtool

#pragma once

#include "report/ReportCall.h"
#include "report/Tally.h"

#include <vector>

namespace tellaro::report {

// The calls of a log or a journal counted together, overall and per calendar
// month, with the first and the last call's date: what the summary, the
// chart and the history window's totals all start from.
class CallTotals
{
public:
    struct Month
    {
        int year = 0;
        int month = 0; // 1..12
        Tally tally;
    };

    // Counts one call. Throws tellaro::Error as Tally::Add.
    void Add(const ReportCall& call);

    const Tally& All() const { return m_all; }
    // Of the first and the last call by date; for no call, the empty date.
    const CallDate& First() const { return m_first; }
    const CallDate& Last() const { return m_last; }
    // The months with calls, the earliest first.
    std::vector<Month> Months() const;

private:
    Tally m_all;
    CallDate m_first;
    CallDate m_last;
    // From the first month with calls to the last, by year * 12 + month - 1
    // less m_firstMonth: a log's months lie close together.
    std::vector<Tally> m_months;
    int m_firstMonth = 0;
};

} // namespace tellaro::report

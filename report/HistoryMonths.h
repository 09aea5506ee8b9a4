#pragma once

#include "report/HistoryCalls.h"
#include "report/Tally.h"

#include "core/CallLogReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tellaro::report {

// The history window's month view of some calls: the cost of each of the
// last twelve months, the current month's estimate to its end, and the
// numbers of one month by cost.
struct HistoryMonths
{
    struct Month
    {
        int year = 0;
        int month = 0; // 1..12
        Tally tally;
    };
    struct Number
    {
        std::string number;
        std::string name; // of its latest call that month
        std::uint64_t calls = 0;
        std::int64_t seconds = 0;
        std::int64_t cost = 0; // thousandths
    };

    // The twelve months to the current one, the oldest first; months
    // without calls are there with none.
    std::vector<Month> months;
    // The current month's cost so far, and where it would end at that pace:
    // cost so far / days passed (today included) x days in the month.
    std::int64_t costSoFar = 0;
    std::int64_t estimate = 0;
    int daysPassed = 0;
    int daysInMonth = 0;
    // The month the numbers are of, and its numbers, the dearest first (by
    // cost, then by calls, then by number), at most `topCount`.
    int topYear = 0;
    int topMonth = 0;
    std::vector<Number> top;
};

// Where a month's cost would end at the pace of its first days: thousandths,
// rounded half up; the cost itself once every day has passed.
std::int64_t MonthEstimate(std::int64_t costSoFar, int daysPassed, int daysInMonth);

// The month view of the calls at `indices` on `today`; the numbers of the
// month `topMonthKey` (year * 12 + month - 1), else of the current month.
// Calls after today's month count for no month of the view. Throws Error
// when the costs add up beyond what 64 bits hold.
HistoryMonths MonthsOf(const HistoryCalls& calls, const std::vector<std::uint32_t>& indices,
    const CallDate& today, std::optional<int> topMonthKey, std::size_t topCount);

} // namespace tellaro::report

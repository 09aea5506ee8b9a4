#pragma once

#include "core/CallLogReader.h"

#include <cstdint>
#include <vector>

namespace tellaro::logtool {

// Calls and cost per calendar month, summed exactly in thousandths.
class MonthTotals
{
public:
    struct Month
    {
        int year = 0;
        int month = 0; // 1..12
        std::uint64_t calls = 0;
        std::int64_t cost = 0;
    };

    // Throws tellaro::Error when a month's costs add up beyond what 64 bits
    // of thousandths hold.
    void Add(const CallDate& date, std::int64_t cost)
    {
        // A month already counted, as nearly every call's is, without a call.
        const std::int64_t at = static_cast<std::int64_t>(date.Year) * 12 + date.Month - 1 - m_firstKey;
        if (at >= 0 && at < static_cast<std::int64_t>(m_months.size())) {
            Month& month = m_months[static_cast<std::size_t>(at)];
            std::int64_t sum = 0;
            if (month.calls > 0 && !__builtin_add_overflow(month.cost, cost, &sum)) {
                month.cost = sum;
                ++month.calls;
                return;
            }
        }
        AddToNewMonth(date, cost);
    }

    // Adds the months of `other`, as if its calls had been added here.
    // Throws as Add.
    void AddAll(const MonthTotals& other);

    // No months, the memory kept.
    void Clear() { m_months.clear(); }

    // The months with calls, the earliest first.
    std::vector<Month> InOrder() const;

private:
    // Add for a month without calls yet, and the costs' overflow.
    void AddToNewMonth(const CallDate& date, std::int64_t cost);

    // By year * 12 + month - 1, less m_firstKey: a log's calls jump between
    // a few months from one line to the next, and its months lie close
    // together, so one small array holds them all (a year takes 12).
    std::vector<Month> m_months;
    std::int64_t m_firstKey = 0;
};

} // namespace tellaro::logtool

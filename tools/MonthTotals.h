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
    void Add(const CallDate& date, std::int64_t cost);

    // The months with calls, the earliest first.
    std::vector<Month> InOrder() const;

private:
    // By year * 12 + month - 1, less m_firstKey: a log's calls jump between
    // a few months from one line to the next, and its months lie close
    // together, so one small array holds them all (a year takes 12).
    std::vector<Month> m_months;
    std::int64_t m_firstKey = 0;
};

} // namespace tellaro::logtool

#pragma once

#include "core/CallLogReader.h"

#include <cstdint>
#include <unordered_map>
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
    // By year * 12 + month - 1: a log's calls jump between a few months, and
    // a hash of a number is the number itself.
    std::unordered_map<std::int64_t, Month> m_months;
    // Calls come mostly in the order of their dates: the last call's month
    // is kept at hand (an element of the map stays where it is).
    std::int64_t m_lastKey = 0;
    Month* m_last = nullptr;
};

} // namespace tellaro::logtool

#pragma once

#include "report/ReportCall.h"

#include <cstdint>

namespace tellaro::report {

// Calls counted together: how many, how many of them were answered, their
// length and their cost. Costs are summed exactly, in thousandths. A call of
// "Log.txt" (no details) counts as answered with no length: the log only
// ever held the calls that were priced.
struct Tally
{
    std::uint64_t calls = 0;
    std::uint64_t answered = 0;
    std::int64_t seconds = 0;
    std::int64_t cost = 0;

    // Throws tellaro::Error when the costs or the lengths add up beyond what
    // 64 bits hold.
    void Add(const ReportCall& call);
};

} // namespace tellaro::report

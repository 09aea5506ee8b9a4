/*
 * Adds calls one by one to running totals, refusing any sum that would overflow.
 */
#include "report/Tally.h"

#include "core/Error.h"

namespace tellaro::report {

void Tally::Add(const ReportCall& call)
{
    // Both sums are checked before any field changes, so a throw leaves the tally as it was.
    std::int64_t newCost = 0;
    std::int64_t newSeconds = 0;
    if (__builtin_add_overflow(cost, call.Cost, &newCost))
        throw Error("The costs add up to more than this tool can count");
    if (__builtin_add_overflow(seconds, call.Seconds, &newSeconds))
        throw Error("The lengths add up to more than this tool can count");
    cost = newCost;
    seconds = newSeconds;
    ++calls;
    if (!call.HasDetails || call.Outcome == CallOutcome::Answered)
        ++answered;
}

} // namespace tellaro::report

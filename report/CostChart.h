#pragma once

#include "report/CallTotals.h"
#include "report/ReportCall.h"

#include "core/RegionalSettings.h"

#include <string>

namespace tellaro::report {

// A bar chart of the cost per month as an SVG picture that a browser shows
// as it is: one bar per month from the first call's month to the last one's
// (months without calls stand empty), the amount above each bar, the month
// and its number of calls below (and, from a journal, the month's length), a
// cost axis with round steps. Amounts in the currency form of the regional
// settings.
class CostChart
{
public:
    // Counts one call. Throws tellaro::Error when the costs or the lengths
    // add up beyond what 64 bits hold.
    void Add(const ReportCall& call);

    // The whole SVG document (UTF-8).
    std::string Svg(const RegionalSettings& regional) const;

private:
    CallTotals m_totals;
    bool m_details = false;
};

} // namespace tellaro::report

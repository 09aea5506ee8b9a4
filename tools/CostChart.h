#pragma once

#include "tools/MonthTotals.h"

#include "core/CallLogReader.h"
#include "core/RegionalSettings.h"

#include <cstdint>
#include <string>

namespace tellaro::logtool {

// A bar chart of the cost per month as an SVG picture that a browser shows
// as it is: one bar per month from the first call's month to the last one's
// (months without calls stand empty), the amount above each bar, the month
// and its number of calls below, a cost axis with round steps. Amounts in
// the currency form of the regional settings.
class CostChart
{
public:
    void Add(const LoggedCall& call);

    // The whole SVG document (UTF-8).
    std::string Svg(const RegionalSettings& regional) const;

private:
    MonthTotals m_months;
    std::uint64_t m_calls = 0;
    std::int64_t m_total = 0;
    CallDate m_first;
    CallDate m_last;
};

} // namespace tellaro::logtool

#include "core/Cost.h"

#include "core/DecimalText.h"
#include "core/ExtendedPrecision.h"

#include <cstdint>
#include <limits>

namespace tellaro {

static_assert(std::numeric_limits<long double>::digits == 64,
    "the call cost needs 80-bit extended precision (a 64-bit significand) in long double");

void ComputeCost(TCallData& data, const RegionalSettings& regional)
{
    // Whoever set the x87 unit's precision last (a library of the host
    // process, say), the steps below keep 64 significand bits.
    const ExtendedPrecision extended;
    // Read the minimum first: when it is not a number nothing changes.
    const long double minimum = StrToFloat(data.MinimumCharge, regional) / 100.0L;

    const std::int64_t elapsed = static_cast<std::int64_t>(data.Hrs) * 3600
        + static_cast<std::int64_t>(data.Mins) * 60 + static_cast<std::int64_t>(data.Secs);
    const double perSecond = ToDouble(static_cast<long double>(data.CurrentRate) / 60.0L);
    const long double cost = static_cast<long double>(elapsed) * static_cast<long double>(perSecond) / 100.0L;
    double callCost = ToDouble(cost);
    if (minimum > static_cast<long double>(callCost))
        callCost = ToDouble(minimum);
    data.CallCost = callCost;
}

} // namespace tellaro

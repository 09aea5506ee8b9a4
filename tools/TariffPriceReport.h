#pragma once

#include "core/ITimeZone.h"
#include "core/TariffPrice.h"

#include <cstdint>
#include <string>

namespace tellaro::tarifftool {

// What `tellaro-tariff price` prints for a priced call: first the cost in
// currency units as the call log writes it in the C locale ("0.120"), then
// the zone and why, the blocks, a table of the blocks grouped by the row that
// priced them (from and to as local times with their offset from UTC, the
// row's line, its rate, the blocks, their seconds and amount), the fee, the
// minimum when it applied, and the rounding. Amounts after the first line are
// in the tariff's unit, exact ("..." after eight decimals of a third).
std::string PriceReport(const TariffPrice& price, const ITimeZone& zone);

// A local time with its offset: "2027-01-08T23:58:00+01:00".
std::string InstantText(std::int64_t instant, const ITimeZone& zone);

// An exact sum (TariffSum: millionths x 60) as a decimal of the unit.
std::string SumText(TariffSum sum);

} // namespace tellaro::tarifftool

#pragma once

#include "report/HistoryCalls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tellaro::report {

// The calls at `indices`, in that order, as the history window exports the
// rows it shows: CSV by RFC 4180 in UTF-8, lines ending in CR LF, the
// heading "Start,Seconds,Name,Number,Line,Zone,Cost,Outcome", each text cell
// as the journal writes one (quoted when it must be, an apostrophe in front
// of one that starts like a spreadsheet formula), the cost with a point and
// three decimals. A line of "Log.txt" has its date as Start (2024-03-15) and
// no seconds, line, zone or outcome.
std::string HistoryCsv(const HistoryCalls& calls, const std::vector<std::uint32_t>& indices);

} // namespace tellaro::report

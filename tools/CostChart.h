#pragma once

#include "tools/CallTotals.h"

#include "core/CallLogReader.h"
#include "core/RegionalSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tellaro::logtool {

class PieceReader;

// A bar chart of the cost per month as an SVG picture that a browser shows
// as it is: one bar per month from the first call's month to the last one's
// (months without calls stand empty), the amount above each bar, the month
// and its number of calls below, a cost axis with round steps. Amounts in
// the currency form of the regional settings.
class CostChart
{
public:
    // Counts one call. Throws tellaro::Error when the costs add up beyond
    // what 64 bits of thousandths hold.
    void Add(const LoggedCall& call);

    // Counts every call of `log` as `pieces` reads it, on its threads: the
    // same chart, the same unreadable lines in the same order and the same
    // error as Add for each call in order. Returns where the text ended.
    CallLogReader::TextRead AddAll(
        std::string_view log, const PieceReader& pieces, const CallLogReader::UnreadableSink& unreadable);

    // The whole SVG document (UTF-8).
    std::string Svg(const RegionalSettings& regional) const;

private:
    class PieceTotals;

    CallTotals m_totals;
};

} // namespace tellaro::logtool

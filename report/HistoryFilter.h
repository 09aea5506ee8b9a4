#pragma once

#include "report/HistoryCalls.h"
#include "report/Tally.h"

#include "core/CallRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tellaro::report {

// Which calls of a HistoryCalls the history window shows: those that match
// the search and each filter set.
struct HistoryFilter
{
    // As typed. A call matches when its name holds it, case aside (the
    // calls' Fold), or its number holds it; a search of digits and the
    // characters numbers are written with (blanks, + - . / ( )) also matches
    // a number holding its digits, whatever separates them ("0190 56"
    // finds "0190 5678" and "(0190) 5678"). An empty search matches every
    // call.
    std::string search = {};
    std::optional<int> month = {}; // year * 12 + month - 1 of the call's date
    std::optional<std::string> line = {}; // the line exactly ("" the log's lines)
    // The journal's calls that ended so; a line of "Log.txt" has none.
    std::optional<CallOutcome> outcome = {};
};

// The month key of a date, as HistoryFilter::month holds it.
inline int MonthKey(const CallDate& date)
{
    return date.Year * 12 + date.Month - 1;
}

// A filter made ready to test many calls.
class HistoryMatch
{
public:
    HistoryMatch(const HistoryCalls& calls, const HistoryFilter& filter);

    bool operator()(std::size_t index) const;

private:
    const HistoryCalls& m_calls;
    const HistoryFilter& m_filter;
    std::string m_folded;
    std::string m_digits; // empty unless the search is a number's
};

// The indices of the calls that match, the newest first (the last added
// first).
std::vector<std::uint32_t> SelectCalls(const HistoryCalls& calls, const HistoryFilter& filter);

// The calls at these indices counted together.
Tally TallyOf(const HistoryCalls& calls, const std::vector<std::uint32_t>& indices);

// A call as the reports count it.
ReportCall ReportCallOf(const HistoryCalls& calls, std::size_t index);

} // namespace tellaro::report

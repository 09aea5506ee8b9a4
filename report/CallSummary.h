#pragma once

#include "report/CallTotals.h"
#include "report/NumberTotals.h"
#include "report/ReportCall.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro::report {

// The totals a user asks of a call log or a journal first: calls and cost
// overall, per month and per number (with the name of its latest call), and
// the most expensive calls; from a journal also the lengths, and the calls
// per line and per outcome. Costs are summed exactly, in thousandths.
class CallSummary
{
public:
    // Keeps the `top` most expensive numbers and calls for the text (0: all).
    // `mostNumbers`, when known (a file's calls, told from its size), makes
    // room for that many numbers at once.
    explicit CallSummary(std::size_t top, std::size_t mostNumbers = 0);

    // Counts one call, in the order of its file. Throws tellaro::Error when
    // the costs or the lengths add up beyond what 64 bits hold.
    void Add(const ReportCall& call);

    // Aligned text for a terminal, amounts with the given decimal separator
    // and three decimals, texts in UTF-8 with control characters shown as
    // "?". The lengths, lines and outcomes only when a call with them was
    // counted.
    std::string Text(const std::string& decimalSeparator) const;

private:
    struct KeptCall
    {
        std::int64_t cost = 0;
        std::size_t lineNumber = 0;
        CallDate date;
        std::string start;
        std::string number;
        std::string name;
        std::string line;
        std::int64_t seconds = 0;
    };
    static bool MoreExpensive(const KeptCall& a, const KeptCall& b);
    void Keep(const ReportCall& call);

    std::size_t m_top;
    bool m_details = false;
    CallTotals m_totals;
    NumberTotals m_numbers;
    std::map<std::string, Tally, std::less<>> m_lines;
    std::array<std::uint64_t, 6> m_outcomes {};
    // With a limit: a heap whose front is the cheapest call kept.
    std::vector<KeptCall> m_expensive;
};

} // namespace tellaro::report

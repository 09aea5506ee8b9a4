#pragma once

#include "tools/CallTotals.h"
#include "tools/NumberTable.h"

#include "core/CallLogReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro::logtool {

class PieceReader;

// The totals a user asks of a call log first: calls and cost overall, per
// month and per number (with the name of its latest call), and the most
// expensive calls. Costs are summed exactly, in thousandths.
//
// The calls' numbers and names are kept as places in the log's text that
// CallLogReader::Read hands them over from: that text must outlive the
// summary.
class CallLogSummary
{
public:
    // For the calls read from `log` (4 GiB at most; tellaro::Error for a
    // longer one). Keeps the `top` most expensive numbers and calls for the
    // text (0: all).
    CallLogSummary(std::string_view log, std::size_t top);
    ~CallLogSummary();
    CallLogSummary(CallLogSummary&&) noexcept;
    CallLogSummary& operator=(CallLogSummary&&) noexcept;

    // Counts one call read from the log, in the order of the log. Throws
    // tellaro::Error when the costs add up beyond what 64 bits of
    // thousandths hold.
    void Add(const LoggedCall& call);

    // Counts every call of the log as `pieces` reads it, on its threads, into
    // a summary that has counted no call yet: the same totals, the same
    // unreadable lines in the same order and the same error as Add for each
    // call in order. Returns where the text ended.
    CallLogReader::TextRead AddAll(
        const PieceReader& pieces, const CallLogReader::UnreadableSink& unreadable);

    // Aligned text for a terminal, amounts with the given decimal separator
    // and three decimals, texts in UTF-8.
    std::string Text(const std::string& decimalSeparator);

private:
    // With room in its table for `numbers` numbers.
    CallLogSummary(std::string_view log, std::size_t top, std::size_t numbers);

    using NumberTotals = NumberTable::Totals;
    struct KeptCall
    {
        std::int64_t cost = 0;
        CallDate date;
        std::string_view number; // its place tells the calls' order
        std::string_view name;
    };
    static bool MoreExpensive(const KeptCall& a, const KeptCall& b);
    bool CostsMore(const NumberTotals& a, const NumberTotals& b) const;

    // A call whose number is yet to be counted.
    struct WaitingCall
    {
        std::string_view number;
        std::string_view name;
        CallDate date;
        std::int64_t cost = 0;
        std::uint64_t hash = 0;
    };
    static constexpr std::size_t WaitingCalls = 16;
    // The last calls, whose numbers' slots are on their way from memory; a
    // ring once full, `next` its oldest.
    struct Waiting
    {
        std::array<WaitingCall, WaitingCalls> calls {};
        std::size_t count = 0;
        std::size_t next = 0;
        // Puts the call in; true, and the oldest in `oldest`, when it had to
        // make room for it.
        bool Put(const WaitingCall& call, WaitingCall& oldest);
    };
    class PieceTotals;

    void CountForNumber(const WaitingCall& call);
    // The `shown` numbers that cost most, in order.
    std::vector<const NumberTotals*> ShownNumbers(std::size_t shown) const;
    // The call among the most expensive ones kept, when it is one of them.
    static void Keep(std::vector<KeptCall>& kept, std::size_t top, const KeptCall& call);
    static std::int32_t DayOf(const CallDate& date)
    {
        return date.Year * 10000 + date.Month * 100 + date.Day;
    }

    std::string_view m_log;
    std::size_t m_top;
    CallTotals m_totals;

    // Sized from the log before its first line, for as many numbers as it
    // holds lines, so that it is seldom if ever grown.
    std::unique_ptr<NumberTable> m_table;
    std::uint64_t m_numbers = 0;
    Waiting m_waiting;
    unsigned m_threads = 1; // that read the log, to go through the table

    // With a limit: a heap whose front is the cheapest call kept.
    std::vector<KeptCall> m_expensive;
};

} // namespace tellaro::logtool

#pragma once

#include "tools/LargeAllocator.h"
#include "tools/MonthTotals.h"

#include "core/CallLogReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro::logtool {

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

    // Counts one call read from the log. Throws tellaro::Error when the
    // costs add up beyond what 64 bits of thousandths hold.
    void Add(const LoggedCall& call);

    // Aligned text for a terminal, amounts with the given decimal separator
    // and three decimals, texts in UTF-8.
    std::string Text(const std::string& decimalSeparator);

private:
    // A log may hold a million numbers: their totals are small and kept in
    // one array, found through an open addressing table, rather than a node
    // and two strings per number.
    // 32 bytes: a million numbers fill 32 MB, every page of it new memory.
    struct NumberTotals
    {
        std::uint32_t numberAt = 0; // places in the log's text
        std::uint32_t numberSize = 0;
        std::uint32_t nameAt = 0; // the latest call's name
        std::uint32_t nameSize = 0;
        std::int64_t cost = 0;
        std::uint32_t calls = 0;
        std::int32_t latestDay = 0; // year * 10000 + month * 100 + day
    };
    struct KeptCall
    {
        std::int64_t cost = 0;
        std::size_t line = 0;
        CallDate date;
        std::string_view number;
        std::string_view name;
    };
    static bool MoreExpensive(const KeptCall& a, const KeptCall& b);
    bool CostsMore(const NumberTotals& a, const NumberTotals& b) const;
    std::string_view Piece(std::uint32_t at, std::uint32_t size) const { return m_log.substr(at, size); }
    std::uint32_t PlaceOf(std::string_view text) const;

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

    // The totals of a number, added when it is new.
    NumberTotals& Number(std::string_view number, std::uint64_t hash);
    static std::uint64_t Hash(std::string_view number);
    // The slots doubled, every number in its new place.
    void GrowSlots();
    void CountForNumber(const WaitingCall& call);

    std::string_view m_log;
    std::size_t m_top;
    std::uint64_t m_calls = 0;
    std::int64_t m_total = 0;
    CallDate m_first;
    CallDate m_last;

    MonthTotals m_months;

    // In the order of their first call.
    std::vector<NumberTotals, LargeAllocator<NumberTotals>> m_numbers;
    // A slot holds the upper half of the number's hash in its upper half
    // and its index in m_numbers plus 1 in its lower half; 0 is free. Sized
    // from the log before its first line, for as many numbers as it holds
    // lines, so that it is seldom if ever grown.
    ZeroedArray<std::uint64_t> m_slots;

    // The last calls, whose numbers' slots are on their way from memory; a
    // ring once full, m_nextWaiting its oldest.
    std::array<WaitingCall, WaitingCalls> m_waiting {};
    std::size_t m_waitingCount = 0;
    std::size_t m_nextWaiting = 0;

    // With a limit: a heap whose front is the cheapest call kept.
    std::vector<KeptCall> m_expensive;
};

} // namespace tellaro::logtool

#pragma once

#include "core/CallLogReader.h"
#include "core/CallRecord.h"
#include "core/LocalDateTime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro::report {

// The calls the history window shows, read once and held in memory: every
// call of the journal "calls.csv" and the lines of "Log.txt" from before the
// journal existed, then the calls that end while the window is open.
//
// Which lines of "Log.txt" the journal covers: a line of the log is the
// journal's when it is dated on or after the date of the journal's earliest
// call; the lines dated before are shown as they are (a date, no time, no
// length, no line, no outcome). "Log.txt" dates a call by the day the
// program was started, never later than the call, so no call the journal
// holds is shown twice unless the program ran across midnight before that
// first call; calls "Log.txt" got on the journal's first day, before the
// journal began, are taken as the journal's.
//
// The calls are kept in the order they came, the oldest first: the log's
// lines in their order, then the journal's records in theirs (each was added
// when its call ended), then the calls added. Their texts (UTF-8) lie in one
// buffer; each call holds where its texts are, so that a hundred thousand
// calls are two allocations, not a million.
class HistoryCalls
{
public:
    // A text's case-folded form for the search (UTF-8 in, UTF-8 out).
    using Fold = std::function<std::string(std::string_view)>;

    // Where a text of a call lies in the buffer.
    struct Span
    {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };

    struct Call
    {
        bool fromLog = false; // a line of "Log.txt": a date, no time, no length
        CallDate date; // of the start (the log's: the program's start)
        LocalDateTime start; // journal calls: the start with its UTC offset
        std::int64_t seconds = 0;
        std::int64_t cost = 0; // thousandths of the currency unit
        CallOutcome outcome = CallOutcome::Answered;
        Span startText, name, number, line, zone;
        Span foldedName; // for the search
        Span digits; // the number's digits, for the search
    };

    // A line of either file that is not a call, or why a file was not read.
    struct Problem
    {
        std::string file; // "calls.csv", "Log.txt"
        std::size_t line = 0; // 0: the file as a whole
        std::string reason;
    };

    // ASCII letters folded to lower case; other bytes as they are.
    static std::string AsciiFold(std::string_view text);

    explicit HistoryCalls(Fold fold = AsciiFold);

    // Reads both files' bytes (either may be empty: no such file) and the
    // journal's records not written yet (CallJournal::UnsavedRecords, each
    // with its line end), which follow the journal's. A journal whose first
    // record is not its header is a Problem of the file as a whole: its
    // calls are not read, and every line of the log is shown.
    void Read(std::string_view journal, const std::vector<std::string>& unsaved, std::string_view log,
        const CallLogReader& logReader);

    // A call that has just ended, as the journal records it.
    void Add(const CallRecord& record);

    std::size_t Size() const { return m_calls.size(); }
    // The index-th call, the oldest first.
    const Call& At(std::size_t index) const { return m_calls[index]; }
    std::string_view Text(Span span) const { return std::string_view(m_text).substr(span.at, span.size); }
    // The first KeptProblems problems found, and how many there were.
    const std::vector<Problem>& Problems() const { return m_problems; }
    std::size_t ProblemCount() const { return m_problemCount; }
    static constexpr std::size_t KeptProblems = 100;

    // The search's form of a text typed in the search box.
    std::string Folded(std::string_view text) const { return m_fold(text); }

private:
    Span Keep(std::string_view text);
    void AddProblem(Problem problem);
    void AddJournalText(std::string_view text, const char* file, bool withHeader);

    Fold m_fold;
    std::string m_text;
    std::vector<Call> m_calls;
    std::vector<Problem> m_problems;
    std::size_t m_problemCount = 0;
};

} // namespace tellaro::report

/*
 * Loads the journal and the older log lines into one list of calls whose texts lie in a shared
 * buffer. Journal records, whether from the file, still unwritten or from a call just ended, go
 * through AddJournalText and get the same search forms; log lines are turned from Windows-1252
 * into UTF-8 first. Spans are offsets, so they survive growth of the buffer and the moving of
 * calls, while a view from Text holds just until the buffer changes.
 */
#include "report/HistoryCalls.h"

#include "core/Cp1252.h"
#include "core/Error.h"
#include "core/JournalFormat.h"
#include "core/JournalReader.h"

#include <algorithm>
#include <cstdint>

namespace tellaro::report {

namespace {

// The search form of a number: "(0190) 5678" becomes "01905678", and a text without digits becomes
// empty.
std::string DigitsOf(std::string_view number)
{
    std::string digits;
    for (const char c : number)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

} // namespace

// The bytes of multi-byte UTF-8 characters are 0x80 or above and stay untouched, so valid UTF-8
// stays valid and keeps its length.
std::string HistoryCalls::AsciiFold(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

HistoryCalls::HistoryCalls(Fold fold)
    : m_fold(std::move(fold))
{ }

HistoryCalls::Span HistoryCalls::Keep(std::string_view text)
{
    // Spans hold 32-bit offsets, so the buffer may not grow past UINT32_MAX. Checking before the
    // append leaves the buffer unchanged when a text is refused.
    if (m_text.size() + text.size() > UINT32_MAX)
        throw Error("The calls' texts are more than the history window can hold");
    const Span span { static_cast<std::uint32_t>(m_text.size()), static_cast<std::uint32_t>(text.size()) };
    m_text += text;
    return span;
}

void HistoryCalls::AddProblem(Problem problem)
{
    // The count goes up first: the 100th problem is still kept, the 101st is just counted.
    if (++m_problemCount <= KeptProblems)
        m_problems.push_back(std::move(problem));
}

void HistoryCalls::AddJournalText(std::string_view text, const char* file, bool withHeader)
{
    std::string withItsHeader;
    // The reader expects the header as the first record, so bare records get one put in front. The
    // joined string is declared outside the block because `text` views it until the read is done.
    if (!withHeader) {
        withItsHeader = std::string(JournalHeader) + "\r\n";
        withItsHeader += text;
        text = withItsHeader;
    }
    JournalReader().Read(
        text,
        [&](const JournalCall& journal) {
            Call call;
            call.date = { journal.Start.Year, journal.Start.Month, journal.Start.Day };
            call.start = journal.Start;
            call.seconds = journal.Seconds;
            call.cost = journal.Cost;
            call.outcome = journal.Outcome;
            call.startText = Keep(journal.StartText);
            call.name = Keep(journal.Name);
            call.number = Keep(journal.Number);
            call.line = Keep(journal.Line);
            call.zone = Keep(journal.Zone);
            call.foldedName = Keep(m_fold(journal.Name));
            call.digits = Keep(DigitsOf(journal.Number));
            m_calls.push_back(call);
        },
        [&](const UnreadableLogLine& line) {
            // A record not yet written has no line of the file.
            AddProblem({ file, withHeader ? line.Line : 0, line.Reason });
        });
}

void HistoryCalls::Read(std::string_view journal, const std::vector<std::string>& unsaved,
    std::string_view log, const CallLogReader& logReader)
{
    const std::size_t first = m_calls.size();
    try {
        AddJournalText(journal, JournalFileName, true);
    } catch (const Error& e) {
        // Calls read before the error stay in the list, and the log is still read.
        AddProblem({ JournalFileName, 0, e.what() });
    }
    std::string records;
    for (const std::string& record : unsaved)
        records += record;
    if (!records.empty())
        AddJournalText(records, JournalFileName, false);

    // Records come in the order their calls ended, so the first need not have the earliest start.
    // Without a journal call this stays empty and the log's calls are all taken.
    std::optional<CallDate> journalBegan;
    for (std::size_t i = first; i < m_calls.size(); ++i)
        if (!journalBegan || m_calls[i].date < *journalBegan)
            journalBegan = m_calls[i].date;

    // The log's lines go before the journal's calls: they are older.
    std::vector<Call> journalCalls(m_calls.begin() + static_cast<std::ptrdiff_t>(first), m_calls.end());
    m_calls.resize(first);
    std::string converted;
    logReader.Read(
        log,
        [&](const LoggedCall& logged) {
            // With a journal beginning on 2024-03-15, a log line of 2024-03-14 is kept and one of
            // 2024-03-15 is dropped.
            if (journalBegan && !(logged.Date < *journalBegan))
                return;
            Call call;
            call.fromLog = true;
            call.date = logged.Date;
            call.start = { logged.Date.Year, logged.Date.Month, logged.Date.Day, 0, 0, 0, 0, 0 };
            call.cost = logged.Cost;
            call.name = Keep(Cp1252ToUtf8(logged.Name));
            call.number = Keep(Cp1252ToUtf8(logged.Number));
            // The fold has returned a string of its own before Keep appends, so the view into the
            // buffer is no longer in use when the buffer may move.
            call.foldedName = Keep(m_fold(Text(call.name)));
            call.digits = Keep(DigitsOf(logged.Number));
            m_calls.push_back(call);
        },
        [&](const UnreadableLogLine& line) {
            AddProblem({ "Log.txt", line.Line, line.Reason });
        });
    m_calls.insert(m_calls.end(), journalCalls.begin(), journalCalls.end());
}

void HistoryCalls::Add(const CallRecord& record)
{
    // Read back from the very record the journal gets, so that a call shows
    // the same whether it came from the file or from the call's end.
    AddJournalText(JournalRecord(record), JournalFileName, false);
}

} // namespace tellaro::report

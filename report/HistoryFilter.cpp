/*
 * Picks calls by month, outcome, line and search text, and hands them on in the form the reports
 * count. HistoryMatch prepares the search's folded and digit forms once, then SelectCalls tests
 * the calls one by one. The resulting indices are what TallyOf turns into report calls and adds
 * up.
 */
#include "report/HistoryFilter.h"

namespace tellaro::report {

namespace {

// A search that is a number as people write one: its digits, else nothing.
std::string NumberDigits(std::string_view search)
{
    // "0190-56" gives "019056", while "Room 12" gives nothing at its first letter, so digits
    // inside a name search do not match numbers.
    std::string digits;
    for (const char c : search) {
        if (c >= '0' && c <= '9')
            digits += c;
        else if (std::string_view(" +-./()").find(c) == std::string_view::npos)
            return {};
    }
    return digits;
}

} // namespace

// Calls and filter are held by reference and must outlive the matcher. The search forms are made
// here, so a later change to the filter's search would not reach them.
HistoryMatch::HistoryMatch(const HistoryCalls& calls, const HistoryFilter& filter)
    : m_calls(calls)
    , m_filter(filter)
    , m_folded(filter.search.empty() ? std::string() : calls.Folded(filter.search))
    , m_digits(NumberDigits(filter.search))
{ }

bool HistoryMatch::operator()(std::size_t index) const
{
    const HistoryCalls::Call& call = m_calls.At(index);
    if (m_filter.month && MonthKey(call.date) != *m_filter.month)
        return false;
    if (m_filter.outcome && (call.fromLog || call.outcome != *m_filter.outcome))
        return false;
    // A log line has an empty line text, so a filter of "" lets it through.
    if (m_filter.line && m_calls.Text(call.line) != *m_filter.line)
        return false;
    if (m_filter.search.empty())
        return true;
    if (m_calls.Text(call.foldedName).find(m_folded) != std::string_view::npos
        || m_calls.Text(call.number).find(m_filter.search) != std::string_view::npos)
        return true;
    // A search such as "-" leaves no digits, and an empty text is found in any string; without the
    // first test it would match every call.
    return !m_digits.empty() && m_calls.Text(call.digits).find(m_digits) != std::string_view::npos;
}

std::vector<std::uint32_t> SelectCalls(const HistoryCalls& calls, const HistoryFilter& filter)
{
    const HistoryMatch matches(calls, filter);
    std::vector<std::uint32_t> selected;
    // The index is lowered after the test, so the loop reaches 0 without wrapping and does nothing
    // for an empty list.
    for (std::size_t i = calls.Size(); i-- > 0;)
        if (matches(i))
            selected.push_back(static_cast<std::uint32_t>(i));
    return selected;
}

// The texts are views into the buffer of `calls`: use the result before more calls are added.
// LineNumber stays 0, as the calls do not keep it.
ReportCall ReportCallOf(const HistoryCalls& calls, std::size_t index)
{
    const HistoryCalls::Call& call = calls.At(index);
    ReportCall report;
    report.Date = call.date;
    report.Number = calls.Text(call.number);
    report.Name = calls.Text(call.name);
    report.Cost = call.cost;
    report.HasDetails = !call.fromLog;
    report.Start = call.start;
    report.StartText = calls.Text(call.startText);
    report.Seconds = call.seconds;
    report.Line = calls.Text(call.line);
    report.Outcome = call.outcome;
    return report;
}

Tally TallyOf(const HistoryCalls& calls, const std::vector<std::uint32_t>& indices)
{
    Tally tally;
    for (const std::uint32_t index : indices)
        tally.Add(ReportCallOf(calls, index));
    return tally;
}

} // namespace tellaro::report

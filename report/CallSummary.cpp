/*
 * Gathers calls one at a time into several running tallies and renders them as text tables. Add
 * feeds each call to the overall and monthly totals, to the line and outcome counts if it has
 * details, to the entry of its number, and last to Keep, which holds the most expensive calls.
 * Text changes none of this, so it can be asked for between calls to Add. A single call with
 * details sets m_details, which adds the length, line and outcome parts to the whole text.
 */
#include "report/CallSummary.h"

#include "report/IsoDate.h"
#include "report/LengthText.h"
#include "report/TextTable.h"

#include "core/CostText.h"
#include "core/Error.h"

#include <algorithm>

namespace tellaro::report {

namespace {

constexpr std::size_t NameWidth = 32;

// The order of the rows in the outcome table. The counts themselves are indexed by the enum's
// value, so a new outcome needs an entry here to be shown as well as room in m_outcomes.
constexpr CallOutcome Outcomes[] = { CallOutcome::Answered, CallOutcome::Busy, CallOutcome::NoAnswer,
    CallOutcome::Rejected, CallOutcome::Failed, CallOutcome::Cancelled };

// A text for a terminal: control characters (which would move the cursor or
// break the columns: C0, DEL and C1) shown as "?", and cut to `width`
// characters with an ellipsis when longer. UTF-8 in and out.
std::string Shown(std::string_view text, std::size_t width = 0)
{
    std::string safe;
    std::size_t characters = 0;
    std::size_t cut = std::string::npos; // where the character `width` - 1 ends
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes of the form 10xxxxxx continue a character, so only the others are counted. The cut
        // is noted in `safe`, whose length can differ from the input's. With width 4, "abcdef"
        // notes the cut at 3 when it reaches "d" and ends as "abc" and the ellipsis, while "abcd"
        // notes the same cut but stays whole, having no more than 4 characters.
        if ((c & 0xC0) != 0x80) {
            if (width > 0 && characters == width - 1)
                cut = safe.size();
            ++characters;
        }
        if (c < 0x20 || c == 0x7F) {
            safe += '?';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            safe += '?'; // U+0080 to U+009F
            ++i;
        } else {
            safe += text[i];
        }
    }
    if (width > 0 && characters > width)
        safe = safe.substr(0, cut) + "\u2026";
    return safe;
}

std::string Plural(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A moment to compare calls by: the day, and the time of a journal's call.
std::int64_t LatestKey(const ReportCall& call)
{
    // The digits of the date read as one number, then five digits for the second of the day, which
    // is at most 86399 and so never reaches into the day. 2027-01-04 17:59:30 gives 20270104 and
    // 64770, together 2027010464770. Without details the calls of one day share a key.
    const std::int64_t day = call.Date.Year * 10000 + call.Date.Month * 100 + call.Date.Day;
    const LocalDateTime& t = call.Start;
    return day * 100000 + (call.HasDetails ? t.Hour * 3600 + t.Minute * 60 + t.Second : 0);
}

// "2027-01-04 17:59:30" of a journal's start.
std::string StartShown(std::string_view startText)
{
    // Takes the date and the time and drops the one character between them. A text of fewer than
    // 11 characters makes the second substr throw std::out_of_range.
    return std::string(startText.substr(0, 10)) + " " + std::string(startText.substr(11, 8));
}

} // namespace

CallSummary::CallSummary(std::size_t top, std::size_t mostNumbers)
    : m_top(top)
{
    m_numbers.Reserve(mostNumbers);
}

// Equal costs are ordered by line number, the earlier line first, so the choice and the order of
// the calls shown do not depend on how the heap happens to lie.
bool CallSummary::MoreExpensive(const KeptCall& a, const KeptCall& b)
{
    if (a.cost != b.cost)
        return a.cost > b.cost;
    return a.lineNumber < b.lineNumber;
}

// Keeps at most m_top calls, or all of them when it is 0; the vector is then a plain list and not
// a heap. With a limit of 2 and costs 500 and 300 kept, a call of 400 pushes out the 300, while a
// later call of 300 is turned away because the earlier line wins a tie.
void CallSummary::Keep(const ReportCall& call)
{
    // The heap's front is the least expensive call kept: a call that is not
    // more expensive than it does not get in (and is not copied).
    const auto cheaperFirst = [](const KeptCall& a, const KeptCall& b) { return MoreExpensive(a, b); };
    const bool full = m_top > 0 && m_expensive.size() == m_top;
    if (full) {
        const KeptCall& cheapest = m_expensive.front();
        if (call.Cost < cheapest.cost
            || (call.Cost == cheapest.cost && call.LineNumber >= cheapest.lineNumber))
            return;
    }
    // The texts are copied into strings of their own, so a kept call does not depend on the
    // storage behind the call passed in.
    KeptCall kept { call.Cost, call.LineNumber, call.Date, std::string(call.StartText),
        std::string(call.Number), std::string(call.Name), std::string(call.Line), call.Seconds };
    if (full) {
        // pop_heap moves the cheapest call to the back, where the new one overwrites it; the
        // push_heap below then puts the new one in its place. Until that has run the vector is not
        // a valid heap.
        std::pop_heap(m_expensive.begin(), m_expensive.end(), cheaperFirst);
        m_expensive.back() = std::move(kept);
    } else {
        m_expensive.push_back(std::move(kept));
    }
    if (m_top > 0)
        std::push_heap(m_expensive.begin(), m_expensive.end(), cheaperFirst);
}

void CallSummary::Add(const ReportCall& call)
{
    m_totals.Add(call);
    m_details = m_details || call.HasDetails;
    if (call.HasDetails) {
        // The map's std::less<> lets the lookup use the call's text as it is; a std::string key is
        // built only for a line not seen before.
        auto line = m_lines.find(call.Line);
        if (line == m_lines.end())
            line = m_lines.emplace(std::string(call.Line), Tally {}).first;
        line->second.Add(call);
        ++m_outcomes[static_cast<std::size_t>(call.Outcome)];
    }

    NumberTotals::Number& number = m_numbers.Of(call.Number);
    std::int64_t cost = 0;
    std::int64_t seconds = 0;
    // Both new sums are worked out before the number's entry is touched, so a throw leaves that
    // entry's sums as they were. The totals, the line and the outcome have already counted the
    // call by then.
    if (__builtin_add_overflow(number.cost, call.Cost, &cost))
        throw Error("The costs add up to more than this tool can count");
    if (__builtin_add_overflow(number.seconds, call.Seconds, &seconds))
        throw Error("The lengths add up to more than this tool can count");
    const std::int64_t latest = LatestKey(call);
    // With equal keys the call added later wins, so in a log without times the last call of the
    // day gives the name. The first call of a number sets it whatever its key.
    if (number.calls == 0 || latest >= number.latest) {
        number.latest = latest;
        number.name = call.Name;
    }
    number.cost = cost;
    number.seconds = seconds;
    ++number.calls;

    Keep(call);
}

std::string CallSummary::Text(const std::string& decimalSeparator) const
{
    const auto amount = [&](std::int64_t cost) { return AmountText(cost, decimalSeparator); };
    const Tally& all = m_totals.All();
    std::string text = "Calls: " + std::to_string(all.calls);
    if (m_details)
        text += " (" + std::to_string(all.answered) + " answered)";
    text += "\n";
    if (m_details)
        text += "Total length: " + LengthText(all.seconds) + "\n";
    text += "Total cost: " + amount(all.cost) + "\n";
    // Without calls there are no dates to show and no rows for the tables.
    if (all.calls == 0)
        return text;
    text += "From " + IsoDate(m_totals.First()) + " to " + IsoDate(m_totals.Last()) + "\n";

    // The columns a tally gives, as the file has them.
    std::vector<TextTable::Column> tallyColumns { { "Calls", TextTable::Align::Right } };
    if (m_details) {
        tallyColumns.push_back({ "Answered", TextTable::Align::Right });
        tallyColumns.push_back({ "Length", TextTable::Align::Right });
    }
    tallyColumns.push_back({ "Cost", TextTable::Align::Right });
    // Appends a tally's cells to those that lead the row. Their order and the test of m_details
    // have to match tallyColumns above, or values land under the wrong heading.
    const auto tallyCells = [&](std::vector<std::string> cells, const Tally& tally) {
        cells.push_back(std::to_string(tally.calls));
        if (m_details) {
            cells.push_back(std::to_string(tally.answered));
            cells.push_back(LengthText(tally.seconds));
        }
        cells.push_back(amount(tally.cost));
        return cells;
    };
    const auto withTally = [&](std::vector<TextTable::Column> columns) {
        columns.insert(columns.end(), tallyColumns.begin(), tallyColumns.end());
        return columns;
    };

    TextTable months(withTally({ { "Month" } }));
    for (const CallTotals::Month& month : m_totals.Months())
        months.AddRow(tallyCells({ IsoMonth(month.year, month.month) }, month.tally));
    text += "\nPer month\n" + months.Text(2);

    if (m_details) {
        TextTable lines(withTally({ { "Line" } }));
        // The map yields the lines in the order of their bytes.
        for (const auto& [line, tally] : m_lines)
            lines.AddRow(tallyCells({ line.empty() ? "(none)" : Shown(line) }, tally));
        text += "\nPer line\n" + lines.Text(2);
        TextTable outcomes({ { "Outcome" }, { "Calls", TextTable::Align::Right } });
        for (const CallOutcome outcome : Outcomes)
            if (const std::uint64_t calls = m_outcomes[static_cast<std::size_t>(outcome)]; calls > 0)
                outcomes.AddRow({ std::string(CallOutcomeText(outcome)), std::to_string(calls) });
        text += "\nPer outcome\n" + outcomes.Text(2);
    }

    // The numbers with the highest cost first, then the most calls: those
    // shown found in one pass, with a heap whose front is the least of them.
    using Number = NumberTotals::Number;
    // Serves both as the heap's order and as the final sort's. The number itself breaks the last
    // tie, which keeps the order of the output fixed.
    const auto costsMore = [](const Number* a, const Number* b) {
        if (a->cost != b->cost)
            return a->cost > b->cost;
        if (a->calls != b->calls)
            return a->calls > b->calls;
        return a->number < b->number;
    };
    const std::vector<Number>& everyNumber = m_numbers.All();
    const std::size_t shown = m_top == 0 ? everyNumber.size() : std::min(m_top, everyNumber.size());
    std::vector<const Number*> numbers;
    numbers.reserve(shown);
    // Only pointers are moved about; they stay good because nothing is added to m_numbers while
    // the text is made. To show 2 of the costs 100, 300 and 200, the first two fill the heap with
    // 100 in front, then 200 replaces it.
    for (const Number& number : everyNumber) {
        if (numbers.size() < shown) {
            numbers.push_back(&number);
            std::push_heap(numbers.begin(), numbers.end(), costsMore);
        } else if (shown > 0 && costsMore(&number, numbers.front())) {
            std::pop_heap(numbers.begin(), numbers.end(), costsMore);
            numbers.back() = &number;
            std::push_heap(numbers.begin(), numbers.end(), costsMore);
        }
    }
    // A heap only guarantees its front, so the chosen numbers still need sorting: 300, then 200.
    std::sort(numbers.begin(), numbers.end(), costsMore);
    std::vector<TextTable::Column> numberColumns { { "Number" }, { "Latest name" },
        { "Calls", TextTable::Align::Right } };
    if (m_details)
        numberColumns.push_back({ "Length", TextTable::Align::Right });
    numberColumns.push_back({ "Cost", TextTable::Align::Right });
    TextTable perNumber(numberColumns);
    for (std::size_t i = 0; i < shown; ++i) {
        const Number& totals = *numbers[i];
        std::vector<std::string> cells { Shown(totals.number), Shown(totals.name, NameWidth),
            std::to_string(totals.calls) };
        if (m_details)
            cells.push_back(LengthText(totals.seconds));
        cells.push_back(amount(totals.cost));
        perNumber.AddRow(cells);
    }
    text += "\nPer number, by cost";
    if (shown < everyNumber.size())
        text += " (the first " + std::to_string(shown) + " of "
            + Plural(everyNumber.size(), "number", "numbers") + ")";
    text += "\n" + perNumber.Text(2);

    // Sorted as a copy: m_expensive has to remain a heap for calls still to be added.
    std::vector<KeptCall> expensive = m_expensive;
    std::sort(expensive.begin(), expensive.end(), MoreExpensive);
    TextTable calls(m_details
            ? std::vector<TextTable::Column> { { "Start" }, { "Number" }, { "Name" }, { "Line" },
                { "Length", TextTable::Align::Right }, { "Cost", TextTable::Align::Right } }
            : std::vector<TextTable::Column> {
                { "Date" }, { "Number" }, { "Name" }, { "Cost", TextTable::Align::Right } });
    for (const KeptCall& call : expensive) {
        if (m_details)
            calls.AddRow({ StartShown(call.start), Shown(call.number), Shown(call.name, NameWidth),
                Shown(call.line), LengthText(call.seconds), amount(call.cost) });
        else
            calls.AddRow(
                { IsoDate(call.date), Shown(call.number), Shown(call.name, NameWidth), amount(call.cost) });
    }
    text += "\nMost expensive calls";
    if (expensive.size() < all.calls)
        text += " (" + std::to_string(expensive.size()) + " of " + std::to_string(all.calls) + ")";
    text += "\n" + calls.Text(2);
    return text;
}

} // namespace tellaro::report

/*
 * Prices the answered calls of a journal under several tariffs and renders them as a monthly text
 * table or as CSV rows. Read prices each call as it arrives and keeps its costs in the order of
 * the tariffs; Summary and Csv match costs to tariffs by that index alone. Amounts stay whole
 * ten-thousandths until they are written, with one number of decimals chosen in the constructor.
 * Read appends to the calls already kept, so the output covers every journal read before it.
 */
#include "tools/JournalReprice.h"

#include "report/TextTable.h"

#include "core/Error.h"
#include "core/JournalFormat.h"
#include "core/JournalReader.h"
#include "core/TariffError.h"

#include <algorithm>
#include <map>

namespace tellaro::tarifftool {

namespace {

using report::TextTable;

// Ten-thousandths, exactly, as a decimal with 3 or 4 decimals.
std::string DecimalText(std::int64_t tenThousandths, int decimals)
{
    const bool negative = tenThousandths < 0;
    // Negated as unsigned because the lowest 64-bit value has no positive counterpart in the
    // signed type.
    std::uint64_t value = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                   : static_cast<std::uint64_t>(tenThousandths);
    if (decimals == 3)
        value /= 10; // exact: no cost here is finer than the decimals shown
    const std::uint64_t scale = decimals == 3 ? 1000 : 10000;
    const std::string fraction = std::to_string(value % scale);
    // Appended piece by piece, not "-" + a temporary: GCC 12 at -O3 takes
    // that insert for an overlapping copy (-Wrestrict), wrongly.
    std::string text;
    if (negative)
        text += '-';
    text += std::to_string(value / scale);
    text += '.';
    // The remainder loses its leading zeros as a number, so they are put back: 10050 with 4
    // decimals leaves 50, padded to "0050", giving "1.0050".
    text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    text += fraction;
    return text;
}

// Undoes the month key of Read, where January is 0: 24299 is 2024 * 12 + 11, so it gives
// "2024-12".
std::string MonthText(int key)
{
    const int year = key / 12;
    const int month = key % 12 + 1;
    std::string text = std::to_string(year);
    text += month < 10 ? "-0" : "-";
    text += std::to_string(month);
    return text;
}

// False when the sum overflows; `sum` then holds the wrapped value and must not be used.
bool AddChecked(std::int64_t& sum, std::int64_t value)
{
    return !__builtin_add_overflow(sum, value, &sum);
}

} // namespace

JournalReprice::JournalReprice(std::vector<Priced> tariffs, const ITimeZone& zone)
    : m_tariffs(std::move(tariffs))
    , m_zone(zone)
{
    // Goes through the member, since the parameter has been moved from. One tariff with four
    // digits switches every amount to four decimals, while fewer than three still show three.
    for (const Priced& priced : m_tariffs)
        m_decimals = std::max(m_decimals, priced.tariff->Settings().Digits);
}

void JournalReprice::Read(
    std::string_view journal, const std::string& path, const std::function<void(const std::string&)>& problem)
{
    const auto named = [&](std::size_t line, const std::string& text) {
        ++m_problems;
        problem(path + ":" + std::to_string(line) + ": " + text);
    };
    JournalReader().Read(
        journal,
        [&](const JournalCall& journalCall) {
            // Left out silently: such a call does not count as a problem.
            if (journalCall.Outcome != CallOutcome::Answered)
                return;
            Call call;
            call.start = std::string(journalCall.StartText);
            call.name = std::string(journalCall.Name);
            call.number = std::string(journalCall.Number);
            call.seconds = journalCall.Seconds;
            call.month = journalCall.Start.Year * 12 + journalCall.Start.Month - 1;
            // Brings the recorded cost to the unit of the tariffs' prices, 1234 becoming 12340, so
            // that the columns can be compared.
            if (__builtin_mul_overflow(journalCall.Cost, 10, &call.recorded)) {
                named(journalCall.LineNumber, "skipped: its cost is too large to count");
                return;
            }
            for (const Priced& priced : m_tariffs) {
                try {
                    const TariffPrice price = priced.tariff->Price(
                        journalCall.Number, journalCall.Start, journalCall.Seconds, {}, m_zone);
                    call.costs.push_back(price.TenThousandths());
                } catch (const TariffError& e) {
                    // Leaves the handler for this record, not just the loop: the call is dropped
                    // for all tariffs, even those that priced it, and only the first failure is
                    // reported.
                    named(journalCall.LineNumber, "not priced under " + priced.file + ": " + e.what());
                    return;
                }
            }
            m_calls.push_back(std::move(call));
        },
        [&](const UnreadableLogLine& line) { named(line.Line, "skipped: " + line.Reason); });
}

std::string JournalReprice::Amount(std::int64_t tenThousandths) const
{
    return DecimalText(tenThousandths, m_decimals);
}

std::vector<std::string> JournalReprice::Marked(const std::vector<std::int64_t>& costs, bool any) const
{
    // The least element of an empty range cannot be dereferenced, hence the 0 when there are no
    // tariffs.
    const std::int64_t least = costs.empty() ? 0 : *std::min_element(costs.begin(), costs.end());
    std::vector<std::string> cells;
    // Ties are all marked. The space in place of the mark keeps the digits aligned in a
    // right-aligned column, and `any` keeps a row without calls, all zeros, from being marked
    // throughout.
    for (const std::int64_t cost : costs)
        cells.push_back(Amount(cost) + (any && cost == least ? "*" : " "));
    return cells;
}

std::string JournalReprice::Summary() const
{
    struct Totals
    {
        std::uint64_t calls = 0;
        std::int64_t recorded = 0;
        std::vector<std::int64_t> costs;
    };
    const auto add = [&](Totals& totals, const Call& call) {
        // A month's entry is created empty by the map on first use, so its costs get their size
        // here.
        if (totals.costs.empty())
            totals.costs.assign(m_tariffs.size(), 0);
        ++totals.calls;
        bool fits = AddChecked(totals.recorded, call.recorded);
        for (std::size_t i = 0; i < call.costs.size(); ++i)
            fits = AddChecked(totals.costs[i], call.costs[i]) && fits;
        if (!fits)
            throw Error("The costs add up to more than this tool can count");
    };
    // Ordered by key, which puts the months in order of time across years.
    std::map<int, Totals> months;
    Totals all;
    // Sized up front so that the total row has a cell for each tariff even when no call was kept.
    all.costs.assign(m_tariffs.size(), 0);
    for (const Call& call : m_calls) {
        add(months[call.month], call);
        add(all, call);
    }

    std::vector<TextTable::Column> columns { { "month" }, { "calls", TextTable::Align::Right },
        { "recorded", TextTable::Align::Right } };
    for (const Priced& priced : m_tariffs)
        columns.push_back({ priced.tariff->Settings().Name, TextTable::Align::Right });
    TextTable table(std::move(columns));
    const auto row = [&](std::string label, const Totals& totals) {
        std::vector<std::string> cells { std::move(label), std::to_string(totals.calls),
            Amount(totals.recorded) };
        for (std::string& cell : Marked(totals.costs, totals.calls > 0))
            cells.push_back(std::move(cell));
        table.AddRow(std::move(cells));
    };
    for (const auto& [month, totals] : months)
        row(MonthText(month), totals);
    row("total", all);

    std::string text;
    for (const Priced& priced : m_tariffs)
        text += priced.tariff->Settings().Name + ": " + priced.file + "\n";
    text += table.Text();
    text += "* the cheapest for the calls of its row\n";
    return text;
}

std::string JournalReprice::Csv() const
{
    std::string csv = "Start,Name,Number,Seconds,Recorded";
    for (const Priced& priced : m_tariffs) {
        csv += ',';
        csv += JournalCell(priced.tariff->Settings().Name);
    }
    csv += ",Cheapest\r\n";
    for (const Call& call : m_calls) {
        for (const std::string& cell : { call.start, JournalCell(call.name), JournalCell(call.number),
                 std::to_string(call.seconds), Amount(call.recorded) }) {
            csv += cell;
            csv += ',';
        }
        // Drops the comma after the last fixed cell, because each cost below brings its own in
        // front.
        csv.pop_back();
        for (const std::int64_t cost : call.costs) {
            csv += ',';
            csv += Amount(cost);
        }
        const std::int64_t least
            = call.costs.empty() ? 0 : *std::min_element(call.costs.begin(), call.costs.end());
        std::string cheapest;
        // Costs of 500, 300 and 300 name the second and third tariffs, joined by "; " into a
        // single cell.
        for (std::size_t i = 0; i < call.costs.size(); ++i)
            if (call.costs[i] == least)
                cheapest += (cheapest.empty() ? "" : "; ") + m_tariffs[i].tariff->Settings().Name;
        csv += ',';
        csv += JournalCell(cheapest);
        csv += "\r\n";
    }
    return csv;
}

} // namespace tellaro::tarifftool

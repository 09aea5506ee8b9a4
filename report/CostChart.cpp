/*
 * Draws the cost per month as a bar chart in SVG text. Add only counts calls into the totals; Svg
 * does the rest in one pass, and its order matters. It first lists the months, then picks the axis
 * from the highest cost, then measures the labels to fix the width, and only then writes elements
 * at the resulting positions. SVG's y grows downwards, so a higher cost has a smaller y.
 */
#include "report/CostChart.h"

#include "report/IsoDate.h"
#include "report/LengthText.h"
#include "report/TextTable.h"

#include "core/CostText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tellaro::report {

namespace {

// Sizes in pixels. Text widths are estimated from the number of
// characters (the digits of DejaVu Sans and Arial at 11 pixels are about 7
// pixels wide), which is all the layout needs.
constexpr int CharWidth = 7;
constexpr int PlotHeight = 280;
constexpr int Top = 72;
constexpr int Bottom = 52;
constexpr int MinSlot = 64;
constexpr int LengthLine = 14;

const char* const Font = "DejaVu Sans, Verdana, Arial, sans-serif";

// Each character is replaced once, in a single pass, so the ampersands of the entities put in are
// not escaped again.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

int TextWidth(const std::string& text)
{
    return static_cast<int>(TextTable::Width(text)) * CharWidth;
}

// Escapes the content but not the style, which is a piece of ready attribute markup. Callers
// therefore pass plain text as content; escaping it beforehand would show the entities in the
// chart.
std::string Text(
    int x, int y, const std::string& anchor, const std::string& style, const std::string& content)
{
    return "  <text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" text-anchor=\"" + anchor
        + "\" " + style + ">" + Escaped(content) + "</text>\n";
}

// A round step for the cost axis: 1, 2 or 5 times a power of ten
// thousandths, giving about five steps up to the highest month.
std::int64_t AxisStep(std::int64_t highest)
{
    // For a highest cost of 12345 the wanted step is 2469, and the first of 1, 2, 5, 10, 20 and so
    // on to reach it is 5000. The lower limit of 1 keeps the step from being zero, by which Svg
    // divides.
    const std::int64_t wanted = std::max<std::int64_t>(highest / 5, 1);
    for (std::int64_t power = 1;; power *= 10) {
        for (const std::int64_t factor : { 1, 2, 5 })
            if (factor * power >= wanted)
                return factor * power;
        // Ends the search before the power of ten could overflow; the largest step is thus 10 to
        // the 18th, even if that is less than wanted.
        if (power > INT64_MAX / 100)
            return power * 10;
    }
}

std::string Plural(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

void CostChart::Add(const ReportCall& call)
{
    m_totals.Add(call);
    m_details = m_details || call.HasDetails;
}

std::string CostChart::Svg(const RegionalSettings& regional) const
{
    const std::string title = "Cost per month";
    std::string subtitle = "No calls";
    const Tally& all = m_totals.All();
    if (all.calls > 0) {
        subtitle = Plural(all.calls, "call", "calls");
        if (m_details)
            subtitle += " (" + LengthText(all.seconds) + ")";
        subtitle += ", " + CurrencyAmountText(all.cost, regional) + " in total, " + IsoDate(m_totals.First())
            + " to " + IsoDate(m_totals.Last());
    }

    // Every month from the first to the last, those without calls empty.
    struct Bar
    {
        std::string month;
        Tally totals;
        std::string amount;
    };
    std::vector<Bar> bars;
    const std::vector<CallTotals::Month> months = m_totals.Months();
    if (!months.empty()) {
        int year = months.front().year, month = months.front().month;
        // Walks the calendar month by month and moves `next` on only when its month is reached.
        // This ends because Months gives the months in ascending order, each once. November 2026
        // and January 2027 make three bars, with December empty between them.
        for (auto next = months.begin(); next != months.end();) {
            Bar bar { IsoMonth(year, month), {}, {} };
            if (next->year == year && next->month == month) {
                bar.totals = next++->tally;
                bar.amount = CurrencyAmountText(bar.totals.cost, regional);
            }
            bars.push_back(bar);
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }

    std::int64_t highest = 0;
    for (const Bar& bar : bars)
        highest = std::max(highest, bar.totals.cost);
    // When no month has a cost above zero, an axis up to 1000 still gives ticks and keeps axisTop,
    // the divisor in yOf, from being zero.
    if (highest == 0)
        highest = 1000;
    const std::int64_t step = AxisStep(highest);
    // Rounds up to a whole number of steps, so that the highest bar stays within the plot: 12345
    // with step 5000 gives 15000, with ticks at 0, 5000, 10000 and 15000.
    const std::int64_t axisTop = (highest + step - 1) / step * step;
    std::vector<std::int64_t> ticks;
    for (std::int64_t tick = 0; tick <= axisTop; tick += step)
        ticks.push_back(tick);

    int labelWidth = 0;
    for (const std::int64_t tick : ticks)
        labelWidth = std::max(labelWidth, TextWidth(CurrencyAmountText(tick, regional)));
    int slot = MinSlot;
    // The slots share one width, so the longest amount decides it, with 12 pixels to keep
    // neighbouring amounts apart.
    for (const Bar& bar : bars)
        slot = std::max(slot, TextWidth(bar.amount) + 12);
    const int left = 20 + labelWidth + 8;
    const int plotWidth = static_cast<int>(bars.size()) * slot;
    // The subtitle can be wider than the plot when there are few months, so the image takes the
    // widest of the two and a minimum.
    const int width = std::max({ left + plotWidth + 20, 40 + TextWidth(subtitle), 360 });
    // A journal's months have their length below the calls.
    const int bottom = Bottom + (m_details ? LengthLine : 0);
    const int height = bars.empty() ? Top + 40 : Top + PlotHeight + bottom;
    const int baseline = Top + PlotHeight;
    const auto yOf = [&](std::int64_t cost) {
        // The product is taken in long double because a large cost times PlotHeight could overflow
        // 64 bits. A negative cost is drawn as zero, on the baseline. With axisTop 15000, a cost
        // of 12345 is 230 pixels high, so y is 352 - 230 = 122.
        return baseline
            - static_cast<int>(static_cast<long double>(std::max<std::int64_t>(cost, 0)) * PlotHeight
                / static_cast<long double>(axisTop));
    };

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\""
        + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height)
        + "\" font-family=\"" + Font + "\">\n";
    svg += "  <title>" + Escaped(title + ": " + subtitle) + "</title>\n";
    svg += "  <rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += Text(20, 30, "start", "font-size=\"18\" font-weight=\"bold\" fill=\"#222222\"", title);
    svg += Text(20, 52, "start", "font-size=\"13\" fill=\"#555555\"", subtitle);
    if (bars.empty())
        return svg + "</svg>\n";

    // The cost axis: a line and a label at every step.
    for (const std::int64_t tick : ticks) {
        const int y = yOf(tick);
        svg += "  <line x1=\"" + std::to_string(left) + "\" y1=\"" + std::to_string(y) + "\" x2=\""
            + std::to_string(left + plotWidth) + "\" y2=\"" + std::to_string(y) + "\" stroke=\""
            + (tick == 0 ? "#222222" : "#dddddd") + "\" stroke-width=\"1\"/>\n";
        svg += Text(
            left - 8, y + 4, "end", "font-size=\"11\" fill=\"#333333\"", CurrencyAmountText(tick, regional));
    }
    svg += "  <line x1=\"" + std::to_string(left) + "\" y1=\"" + std::to_string(Top - 8) + "\" x2=\""
        + std::to_string(left) + "\" y2=\"" + std::to_string(baseline)
        + "\" stroke=\"#222222\" stroke-width=\"1\"/>\n";

    // The bar takes three fifths of its slot, 38 of 64 pixels, and the rest is the gap.
    const int barWidth = slot * 3 / 5;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& bar = bars[i];
        const int middle = left + static_cast<int>(i) * slot + slot / 2;
        // A month without calls gets no bar and no amount, but keeps its slot, its name and its
        // count of 0 calls, so the time axis stays even.
        if (bar.totals.calls > 0) {
            const int y = yOf(bar.totals.cost);
            // The inner title is what viewers commonly show as a tooltip over the bar. Its text
            // does not pass through Text, so it is escaped here.
            svg += "  <rect x=\"" + std::to_string(middle - barWidth / 2) + "\" y=\"" + std::to_string(y)
                + "\" width=\"" + std::to_string(barWidth) + "\" height=\"" + std::to_string(baseline - y)
                + "\" fill=\"#3a6ea5\"><title>"
                + Escaped(bar.month + ": " + Plural(bar.totals.calls, "call", "calls")
                    + (m_details ? " (" + LengthText(bar.totals.seconds) + ")" : "") + ", " + bar.amount)
                + "</title></rect>\n";
            svg += Text(middle, y - 6, "middle", "font-size=\"11\" fill=\"#222222\"", bar.amount);
        }
        svg += Text(middle, baseline + 18, "middle", "font-size=\"11\" fill=\"#222222\"", bar.month);
        svg += Text(middle, baseline + 33, "middle", "font-size=\"10\" fill=\"#777777\"",
            Plural(bar.totals.calls, "call", "calls"));
        if (m_details)
            svg += Text(middle, baseline + 33 + LengthLine, "middle", "font-size=\"10\" fill=\"#777777\"",
                LengthText(bar.totals.seconds));
    }
    return svg + "</svg>\n";
}

} // namespace tellaro::report

/*
 * Sums selected calls into twelve monthly tallies, estimates the current month's final cost and
 * ranks one month's numbers by cost. Months are handled as running keys, so a span across New Year
 * is plain subtraction. One pass over the indices fills both the tallies and the number totals; it
 * needs the newest call first, the order SelectCalls gives. The estimate and the ranking are
 * worked out after that pass.
 */
#include "report/HistoryMonths.h"

#include "report/HistoryFilter.h"
#include "report/NumberTotals.h"

#include "core/Calendar.h"
#include "core/Error.h"

#include <algorithm>
#include <cstdint>

namespace tellaro::report {

std::int64_t MonthEstimate(std::int64_t costSoFar, int daysPassed, int daysInMonth)
{
    // This also keeps a zero from reaching the division below.
    if (daysPassed <= 0 || daysPassed >= daysInMonth)
        return costSoFar;
    // The cost times up to 31 days may not fit in 64 bits, so the product is formed in 128 bits
    // and checked before it is narrowed.
    __extension__ typedef __int128 Wide;
    const Wide scaled = static_cast<Wide>(costSoFar) * daysInMonth;
    // Adding half the divisor rounds: 1001 over 2 of 31 days is 31031 / 2 = 15515.5, and (31031 +
    // 1) / 2 gives 15516.
    const Wide estimate = (scaled + daysPassed / 2) / daysPassed;
    if (estimate > INT64_MAX)
        throw Error("The estimate is more than this window can count");
    return static_cast<std::int64_t>(estimate);
}

HistoryMonths MonthsOf(const HistoryCalls& calls, const std::vector<std::uint32_t>& indices,
    const CallDate& today, std::optional<int> topMonthKey, std::size_t topCount)
{
    HistoryMonths view;
    const int current = MonthKey(today);
    // For March 2024 the current key is 24290 and the first is 24279, which is April 2023 (24279 /
    // 12 = 2023, remainder 3, plus 1).
    const int firstShown = current - 11;
    for (int key = firstShown; key <= current; ++key)
        view.months.push_back({ key / 12, key % 12 + 1, {} });
    const int topKey = topMonthKey.value_or(current);
    view.topYear = topKey / 12;
    view.topMonth = topKey % 12 + 1;
    NumberTotals numbers;
    for (const std::uint32_t index : indices) {
        const HistoryCalls::Call& call = calls.At(index);
        const int key = MonthKey(call.date);
        if (key >= firstShown && key <= current)
            view.months[static_cast<std::size_t>(key - firstShown)].tally.Add(ReportCallOf(calls, index));
        // Tested apart from the range above, so the ranked month may lie outside the twelve shown.
        if (key == topKey) {
            NumberTotals::Number& number = numbers.Of(calls.Text(call.number));
            // The indices come newest first: a number's first call is its latest.
            if (number.calls == 0)
                number.name = std::string(calls.Text(call.name));
            ++number.calls;
            if (__builtin_add_overflow(number.cost, call.cost, &number.cost)
                || __builtin_add_overflow(number.seconds, call.seconds, &number.seconds))
                throw Error("The costs add up to more than this window can count");
        }
    }
    // The last month pushed is the current one.
    view.costSoFar = view.months.back().tally.cost;
    view.daysPassed = today.Day;
    view.daysInMonth = DaysInMonth(today.Year, today.Month);
    view.estimate = MonthEstimate(view.costSoFar, view.daysPassed, view.daysInMonth);

    // Pointers into the totals' array: they hold because no number is added from here on.
    std::vector<const NumberTotals::Number*> order;
    for (const NumberTotals::Number& number : numbers.All())
        order.push_back(&number);
    const auto dearer = [](const NumberTotals::Number* a, const NumberTotals::Number* b) {
        if (a->cost != b->cost)
            return a->cost > b->cost;
        if (a->calls != b->calls)
            return a->calls > b->calls;
        // Numbers are distinct in the totals, so this last comparison leaves no ties and the order
        // is the same on each run.
        return a->number < b->number;
    };
    const std::size_t shown = std::min(topCount, order.size());
    // Sorts just the part shown; `shown` is capped at the list's size, so the middle iterator
    // stays in range.
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(), dearer);
    for (std::size_t i = 0; i < shown; ++i)
        view.top.push_back(
            { order[i]->number, order[i]->name, order[i]->calls, order[i]->seconds, order[i]->cost });
    return view;
}

} // namespace tellaro::report

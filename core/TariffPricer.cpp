/*
 * Works out what one call costs, in exact integers from the rates to a single rounding at the end.
 * Price checks the call against the calendar, takes block lengths, fee and minimum from the row in
 * force at the answer, then cuts the call into stretches that one row prices. AddBlocks counts the
 * blocks beginning in each stretch and gathers them into groups, and Price sums the groups. Sums
 * are 128-bit and checked, and an overflow ends in TooLarge's TariffError.
 */
#include "core/TariffPricer.h"

#include "core/Calendar.h"
#include "core/LocalTime.h"
#include "core/TariffAmount.h"
#include "core/TariffError.h"
#include "core/TariffWords.h"

#include <algorithm>
#include <limits>

namespace tellaro {

namespace {

// C++ division rounds towards zero, which would put instants before day 0 on the wrong day:
// FloorDiv(-1, 86400) is -1, so that instant is second 86399 of the day before.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

constexpr std::int64_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return -FloorDiv(-a, b);
}

// The last instant a tariff prices and the first: the wall clock's
// 4099-12-31 23:59:59 and 1583-01-01 00:00:00, with room for any offset.
const std::int64_t FirstLocal = DayNumber(FirstCalendarYear, 1, 1) * SecondsPerDay;
const std::int64_t EndLocal = DayNumber(LastCalendarYear + 1, 1, 1) * SecondsPerDay;

bool Add(TariffSum& sum, TariffSum value)
{
    return !__builtin_add_overflow(sum, value, &sum);
}

// The factors are passed by value, so `product` may be one of them, as when the numerator is
// scaled in place.
bool Multiply(TariffSum& product, TariffSum a, TariffSum b)
{
    return !__builtin_mul_overflow(a, b, &product);
}

} // namespace

// Keeps references to the tariff and the zone: both must outlive the pricer.
TariffPricer::TariffPricer(const Tariff& tariff, const ITimeZone& zone, TariffBoxes boxes)
    : m_tariff(tariff)
    , m_zone(zone)
    , m_boxes(boxes)
    , m_holidays(tariff.Holidays())
{ }

// The Weekend box is asked first, so with it set a holiday is priced as a Saturday too.
int TariffPricer::DayKindOf(std::int64_t dayNumber)
{
    if (m_boxes.Weekend)
        return static_cast<int>(Weekday::Sat);
    if (m_holidays.IsHoliday(dayNumber))
        return HolidayKind;
    return static_cast<int>(WeekdayOf(dayNumber));
}

TariffPricer::Moment TariffPricer::MomentAt(std::int64_t instant)
{
    const std::int64_t local = instant + m_zone.UtcOffset(instant);
    const std::int64_t day = FloorDiv(local, SecondsPerDay);
    return { DayKindOf(day), static_cast<int>(local - day * SecondsPerDay) };
}

void TariffPricer::TooLarge() const
{
    throw TariffError("The cost of this call is too large to work out with " + m_tariff.Label());
}

// A block belongs to the stretch in which it begins, even when it runs past the end. With blocks
// 60/10, a stretch from 75 to 100 gives j0 = 2 and j1 = 3: the blocks beginning at 80 and 90, 20
// seconds, ending at 100.
void TariffPricer::AddBlocks(TariffPrice& price, std::uint32_t row, std::int64_t from, std::int64_t to)
{
    const std::int64_t first = price.Blocks.First;
    const std::int64_t next = price.Blocks.Next;
    std::int64_t blocks = 0;
    std::int64_t seconds = 0;
    std::int64_t begin = -1;
    std::int64_t end = 0;
    // Only the stretch from offset 0 holds the first block, the one block of length First.
    if (from == 0) {
        blocks = 1;
        seconds = first;
        begin = 0;
        end = first;
    }
    // The further blocks begin at first + j x next, j = 0, 1, ...
    const std::int64_t low = std::max(from, first);
    if (low < to) {
        const std::int64_t j0 = CeilDiv(low - first, next);
        const std::int64_t start = first + j0 * next;
        if (start < to) {
            const std::int64_t j1 = (to - 1 - first) / next;
            const std::int64_t count = j1 - j0 + 1;
            blocks += count;
            seconds += count * next;
            if (begin < 0)
                begin = start;
            end = first + (j1 + 1) * next;
        }
    }
    // A stretch shorter than a block may see none begin; m_lastRow then stays, so the same row on
    // both sides still makes one group.
    if (blocks == 0)
        return;
    const TariffRow& priced = m_tariff.Rows()[row];
    TariffSum amount = 0;
    if (!Multiply(amount, priced.Rate, seconds))
        TooLarge();
    if (!price.Groups.empty() && m_lastRow == row) {
        TariffPriceGroup& group = price.Groups.back();
        group.To = end;
        group.Blocks += blocks;
        group.Seconds += seconds;
        if (!Add(group.Amount, amount))
            TooLarge();
        return;
    }
    price.Groups.push_back({ priced.Line, priced.Rate, begin, end, blocks, seconds, amount });
    m_lastRow = row;
}

TariffPrice TariffPricer::Price(const Tariff::ZoneMatch& match, std::int64_t answered, std::int64_t seconds)
{
    const TariffSettings& settings = m_tariff.Settings();
    const TariffZone& zone = m_tariff.Zones()[match.Zone];
    TariffPrice price;
    price.Zone = zone.Name;
    price.Prefix = match.Prefix;
    price.MobileBox = match.MobileBox;
    price.Answered = answered;
    price.Length = seconds;
    price.Unit = settings.Unit;
    price.Digits = settings.Digits;
    price.Rounding = settings.Rounding;

    if (seconds < 0 || seconds > Tariff::LongestCall)
        throw TariffError("A call of " + std::to_string(seconds) + " seconds cannot be priced: at most "
            + std::to_string(Tariff::LongestCall));
    // Far outside the calendar, no zone is asked.
    if (answered < FirstLocal - SecondsPerDay || answered > EndLocal + SecondsPerDay)
        throw TariffError("A call outside the years 1583 to 4099 cannot be priced with " + m_tariff.Label());
    const auto inCalendar = [&](std::int64_t instant) {
        const std::int64_t local = instant + m_zone.UtcOffset(instant);
        return local >= FirstLocal && local < EndLocal;
    };
    // The last second of the call, not the one after it, must lie in the calendar.
    if (!inCalendar(answered) || !inCalendar(answered + std::max<std::int64_t>(seconds - 1, 0)))
        throw TariffError("A call outside the years 1583 to 4099 cannot be priced with " + m_tariff.Label());

    const Moment start = MomentAt(answered);
    const TariffRow& first = m_tariff.RowAt(match.Zone, start.kind, start.second, 0);
    price.Blocks = first.Blocks;
    if (seconds == 0)
        return price; // no call: no fee, no minimum
    price.Fee = first.Fee.value_or(0);
    price.Minimum = first.Minimum.value_or(settings.Minimum);

    const std::int64_t a = price.Blocks.First;
    const std::int64_t b = price.Blocks.Next;
    // With blocks 60/60, 61 seconds make 1 + 1 blocks and 120 billed seconds.
    price.BlockCount = 1 + (seconds > a ? CeilDiv(seconds - a, b) : 0);
    price.BilledSeconds = a + (price.BlockCount - 1) * b;

    // Every block begins before the call's end: the walk covers [0, seconds).
    const ZoneSchedule& schedule = zone.Schedule;
    if (settings.Split == TariffSplit::Start) {
        // Every block as if it began with the call; only its offset moves it
        // from one after= level to the next.
        for (std::int64_t offset = 0; offset < seconds;) {
            const std::int64_t to = std::min(schedule.NextLevel(offset), seconds);
            // The index comes from the distance to the first row, so RowAt must return a reference
            // into Rows().
            const std::uint32_t row = static_cast<std::uint32_t>(
                &m_tariff.RowAt(match.Zone, start.kind, start.second, offset) - m_tariff.Rows().data());
            AddBlocks(price, row, offset, to);
            offset = to;
        }
    } else {
        std::int64_t instant = answered;
        for (std::int64_t offset = 0; offset < seconds;) {
            // Offset, day and second are worked out anew for each stretch, as a clock change or
            // midnight may lie between.
            const std::int64_t utcOffset = m_zone.UtcOffset(instant);
            const std::int64_t local = instant + utcOffset;
            const std::int64_t day = FloorDiv(local, SecondsPerDay);
            const int kind = DayKindOf(day);
            const auto second = static_cast<int>(local - day * SecondsPerDay);
            const std::uint32_t row = static_cast<std::uint32_t>(
                &m_tariff.RowAt(match.Zone, kind, second, offset) - m_tariff.Rows().data());
            std::int64_t to = offset + (schedule.NextEdge(kind, second) - second);
            to = std::min({ to, schedule.NextLevel(offset), seconds });
            // The wall clock runs on to that boundary unless the clocks change
            // before it; then the next stretch starts at the change.
            if (to - offset > 1 && m_zone.UtcOffset(instant + (to - offset) - 1) != utcOffset) {
                // The stretch is cut at the change, so the seconds after it are looked up by the
                // new wall clock.
                if (const auto change = FirstOffsetChange(m_zone, instant, instant + (to - offset) - 1))
                    to = offset + (*change - instant);
            }
            AddBlocks(price, row, offset, to);
            instant += to - offset;
            offset = to;
        }
    }

    // The groups hold rate times seconds, sixty times the amount, so the fee and the minimum are
    // multiplied by 60 to match.
    TariffSum total = 0;
    if (!Multiply(total, price.Fee, 60))
        TooLarge();
    for (const TariffPriceGroup& group : price.Groups)
        if (!Add(total, group.Amount))
            TooLarge();
    TariffSum minimum = 0;
    if (!Multiply(minimum, price.Minimum, 60))
        TooLarge();
    if (total < minimum) {
        total = minimum;
        price.MinimumApplied = true;
    }
    price.Total = total;

    // The one rounding: total / (60 x 10^6 [x 100 for hundredths]) currency
    // units, to 10^-digits.
    TariffSum numerator = total;
    for (int d = 0; d < settings.Digits; ++d)
        if (!Multiply(numerator, numerator, 10))
            TooLarge();
    const TariffSum denominator
        = TariffSum(60) * MillionthsPerUnit * (settings.Unit == TariffUnit::Hundredths ? 100 : 1);
    // At 8 hundredths a minute and 2 digits, 60 seconds total 480000000; times 100 over 6000000000
    // gives 8, a cost of 0.08.
    TariffSum quotient = numerator / denominator;
    const TariffSum remainder = numerator % denominator;
    bool up = false;
    switch (settings.Rounding) {
    case TariffRounding::Down:
        break;
    case TariffRounding::Up:
        up = remainder != 0;
        break;
    case TariffRounding::HalfUp:
        up = 2 * remainder >= denominator;
        break;
    // An exact half goes to the even neighbour: 2.5 gives 2 where HalfUp gives 3, and 3.5 gives 4
    // under both.
    case TariffRounding::HalfEven:
        up = 2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0);
        break;
    }
    if (up)
        quotient += 1;
    // The cost in ten-thousandths must fit 64 bits (TariffPrice::TenThousandths).
    TariffSum tenThousandths = quotient;
    // This product needs no overflow check: the denominator is at least 60 million and the factor
    // at most 10^4.
    for (int d = settings.Digits; d < 4; ++d)
        tenThousandths *= 10;
    if (tenThousandths > std::numeric_limits<std::int64_t>::max())
        TooLarge();
    price.Rounded = static_cast<std::int64_t>(quotient);
    return price;
}

} // namespace tellaro

/*
 * Sets out a call that has already been priced as lines of text; no price is worked out again
 * here. PriceReport puts the lines together and stops early for a call of 0 seconds. The times in
 * its table come from InstantText and the exact amounts from SumText, which has WideText write the
 * digits.
 */
#include "tools/TariffPriceReport.h"

#include "report/TextTable.h"

#include "core/CostText.h"
#include "core/LocalTime.h"
#include "core/TariffAmount.h"

#include <cstdio>

namespace tellaro::tarifftool {

namespace {

std::string Plural(std::int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Takes the digits from the low end and puts each in front. Zero needs its own answer, as the loop
// would give an empty text. The value must not be negative.
std::string WideText(TariffSum value)
{
    if (value == 0)
        return "0";
    std::string digits;
    while (value > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return digits;
}

} // namespace

std::string InstantText(std::int64_t instant, const ITimeZone& zone)
{
    // The offset is added before the split into date and time, which gives the local clock. Its
    // size and its sign are written apart: -12600 becomes -03:30.
    const std::int64_t offset = zone.UtcOffset(instant);
    const LocalDateTime t = LocalDateTimeOf(instant + offset);
    const std::int64_t away = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.Year, t.Month, t.Day,
        t.Hour, t.Minute, t.Second, offset < 0 ? '-' : '+', static_cast<int>(away / 3600),
        static_cast<int>(away / 60 % 60));
    return text;
}

std::string SumText(TariffSum sum)
{
    // sum / 60 millionths: exact to eight decimals unless a third is left.
    const TariffSum millionths = sum / 60;
    // Two more places come from the remainder. A sum of 90 is 1 millionth and 30 over: 3000 / 60
    // is 50, exactly, so 0.0000015 is written. A sum of 20 leaves 2000 / 60, which is 33 and not
    // exact: 0.00000033...
    const int rest = static_cast<int>(sum % 60) * 100;
    const bool exact = rest % 60 == 0;
    std::string digits = WideText(millionths / MillionthsPerUnit);
    std::string fraction = WideText(millionths % MillionthsPerUnit);
    // Keeps the zeros after the point: 50 millionths must read 000050, or they would look like a
    // half.
    fraction.insert(0, 6 - fraction.size(), '0');
    fraction += static_cast<char>('0' + rest / 60 / 10);
    fraction += static_cast<char>('0' + rest / 60 % 10);
    if (exact) {
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        return fraction.empty() ? digits : digits + "." + fraction;
    }
    return digits + "." + fraction + "...";
}

std::string PriceReport(const TariffPrice& price, const ITimeZone& zone)
{
    RegionalSettings c;
    c.DecimalSeparator = ".";
    std::string text = FormatCostFixed(price.CallCost(), c) + "\n";

    text += "zone " + price.Zone + ": ";
    // The box is tested before the prefix because it decided the zone whatever the number was.
    if (price.MobileBox)
        text += "the Mobile box\n";
    else if (!price.Prefix.empty())
        text += "prefix " + price.Prefix + "\n";
    else
        text += "no prefix matches the number\n";

    const std::string unit = price.Unit == TariffUnit::Hundredths ? "hundredths" : "currency units";
    if (price.Length == 0) {
        text += "no cost: a call of 0 seconds\n";
        return text;
    }
    text += "blocks " + std::to_string(price.Blocks.First) + "/" + std::to_string(price.Blocks.Next) + ": "
        + Plural(price.BlockCount, "block", "blocks") + ", " + std::to_string(price.BilledSeconds)
        + " s billed for a call of " + std::to_string(price.Length) + " s\n";

    report::TextTable table({ { "from" }, { "to" }, { "line", report::TextTable::Align::Right },
        { "per minute", report::TextTable::Align::Right }, { "blocks", report::TextTable::Align::Right },
        { "seconds", report::TextTable::Align::Right }, { "amount", report::TextTable::Align::Right } });
    // From and To count from the moment of answering, so that moment is added to get an instant.
    for (const TariffPriceGroup& group : price.Groups)
        table.AddRow(
            { InstantText(price.Answered + group.From, zone), InstantText(price.Answered + group.To, zone),
                std::to_string(group.RowLine), AmountText(group.Rate), std::to_string(group.Blocks),
                std::to_string(group.Seconds), SumText(group.Amount) });
    text += table.Text(2);

    text += "fee " + AmountText(price.Fee) + "\n";
    if (price.MinimumApplied) {
        // The fee is in millionths and the groups in sixtieths of those; times 60 brings it to
        // their scale.
        TariffSum came = TariffSum(price.Fee) * 60;
        for (const TariffPriceGroup& group : price.Groups)
            came += group.Amount;
        text += "minimum " + AmountText(price.Minimum) + " applied: the fee and the blocks came to "
            + SumText(came) + "\n";
    }
    text += "total " + SumText(price.Total) + " " + unit + ", rounded " + RoundingName(price.Rounding)
        + " to " + Plural(price.Digits, "decimal", "decimals") + " of the currency: " + price.RoundedText()
        + "\n";
    return text;
}

} // namespace tellaro::tarifftool

#include "core/PricePreview.h"

#include "core/CostText.h"
#include "core/Tariff.h"
#include "core/TariffError.h"

#include <optional>

namespace tellaro {

namespace {

// An amount of a tariff (millionths of its unit) in currency units, for
// showing only: the price itself is never worked out in binary fractions.
double Currency(std::int64_t millionths, TariffUnit unit)
{
    return static_cast<double>(millionths) / (unit == TariffUnit::Hundredths ? 1e8 : 1e6);
}

std::optional<TariffQuote> QuoteOf(const TariffChoice& choice, std::string_view number, TariffBoxes boxes,
    const LocalDateTime& now, const ITimeZone& zone)
{
    try {
        return choice.Quote(number, now, boxes, zone);
    } catch (const TariffError&) {
        return std::nullopt;
    }
}

} // namespace

std::string PricePreviewText(const TariffChoice* current, const TariffChoice* other, std::string_view number,
    TariffBoxes boxes, const LocalDateTime& now, const ITimeZone& zone, const RegionalSettings& regional)
{
    if (!current || !current->Present() || Tariff::NumberDigits(number).empty())
        return {};
    if (current->Broken())
        return current->ErrorMessage();
    TariffQuote quote;
    try {
        quote = current->Quote(number, now, boxes, zone);
    } catch (const TariffError& e) {
        return e.what();
    }
    const Tariff& tariff = *current->Loaded();
    std::string text = tariff.Settings().Name + ", zone " + quote.Zone + ": "
        + FormatCostCurrency(Currency(quote.Rate, quote.Unit), regional) + " a minute";
    if (quote.Blocks.First != 1 || quote.Blocks.Next != 1)
        text += ", blocks " + std::to_string(quote.Blocks.First) + "/" + std::to_string(quote.Blocks.Next);
    if (quote.Fee != 0)
        text += ", fee " + FormatCostCurrency(Currency(quote.Fee, quote.Unit), regional);
    text += ".";

    if (!other || !other->Loaded())
        return text;
    const std::optional<TariffQuote> otherQuote = QuoteOf(*other, number, boxes, now, zone);
    if (!otherQuote)
        return text;
    std::string name = tariff.Settings().Name;
    std::string otherName = other->Loaded()->Settings().Name;
    if (name == otherName) {
        // Two tariffs of one name: their files tell them apart.
        name = current->File();
        otherName = other->File();
    }
    text += " " + otherName + ": "
        + FormatCostCurrency(Currency(otherQuote->Rate, otherQuote->Unit), regional)
        + " a minute; for 3 minutes now ";
    const std::int64_t here = quote.ThreeMinutes.TenThousandths();
    const std::int64_t there = otherQuote->ThreeMinutes.TenThousandths();
    const std::string hereCost = FormatCostCurrency(quote.ThreeMinutes.CallCost(), regional);
    const std::string thereCost = FormatCostCurrency(otherQuote->ThreeMinutes.CallCost(), regional);
    if (here == there)
        text += "both cost " + hereCost + ".";
    else if (there < here)
        text += otherName + " is cheaper (" + thereCost + " against " + hereCost + ").";
    else
        text += name + " is cheaper (" + hereCost + " against " + thereCost + ").";
    return text;
}

} // namespace tellaro

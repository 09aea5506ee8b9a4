/*
 * Turns signed thousandths into text using integers alone, so no rounding occurs. Both public
 * functions take the sign off first, format the magnitude and put the minus in front.
 */
#include "tools/AmountText.h"

#include "core/CostText.h"

namespace tellaro::logtool {

namespace {

// Negating as unsigned is defined even for the lowest 64-bit value, whose magnitude no signed
// 64-bit integer holds.
std::uint64_t Magnitude(std::int64_t value)
{
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

std::string Grouped(std::uint64_t units, std::string_view thousands)
{
    std::string digits = std::to_string(units);
    if (thousands.empty())
        return digits;
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes where a multiple of three digits remains: 1234567 gets one before the 2
        // and the 5. The test for i keeps 123 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += thousands;
        text += digits[i];
    }
    return text;
}

std::string Unsigned(std::uint64_t thousandths, std::string_view decimalSeparator, std::string_view thousands)
{
    std::string fraction = std::to_string(thousandths % 1000);
    // Restores leading zeros: 1234005 leaves 5, padded to "005".
    fraction.insert(0, 3 - fraction.size(), '0');
    return Grouped(thousandths / 1000, thousands) + std::string(decimalSeparator) + fraction;
}

} // namespace

std::string AmountText(std::int64_t thousandths, std::string_view decimalSeparator)
{
    // Appended, not "x" + a temporary: GCC 12 at -O3 takes that insert for an
    // overlapping copy (-Wrestrict), wrongly.
    std::string text = thousandths < 0 ? "-" : "";
    text += Unsigned(Magnitude(thousandths), decimalSeparator, {});
    return text;
}

std::string CurrencyText(std::int64_t thousandths, const RegionalSettings& regional)
{
    const std::string amount
        = Unsigned(Magnitude(thousandths), regional.DecimalSeparator, regional.ThousandSeparator);
    std::string text = thousandths < 0 ? "-" : "";
    text += PlaceCurrencySymbol(amount, regional);
    return text;
}

} // namespace tellaro::logtool

#include "core/CostText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tellaro {

namespace {

// A value cut to its printed digits: magnitude = 0.digits x 10^place.
struct RoundedCost
{
    bool special = false; // infinite or undefined: text holds the whole form
    std::string text;
    bool negative = false; // only when the rounded magnitude is not zero
    std::string digits; // significant digits, empty for zero
    int place = 0; // the place of the first significant digit
};

constexpr int MaxDigits = 7; // the precision of both forms
constexpr int Decimals = 3;
constexpr int ScientificPlace = 8; // 10,000,000 and more

RoundedCost Round(double value)
{
    RoundedCost r;
    if (std::isnan(value)) {
        r.special = true;
        r.text = "NAN";
        return r;
    }
    if (std::isinf(value)) {
        r.special = true;
        r.text = value < 0 ? "-INF" : "INF";
        return r;
    }
    if (value == 0)
        return r;

    // 18 significant digits: d.ddddddddddddddddde[+-]x
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(value));
    const std::string_view text(buffer);
    const auto e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9')
            digits += c;
    const int place = std::atoi(buffer + e + 1) + 1;

    const int keep = std::min(place + Decimals, MaxDigits);
    if (keep < 0)
        return r;
    const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    r.place = place;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            digits.insert(digits.begin(), '1');
            ++r.place;
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        return RoundedCost {};
    r.digits = digits;
    r.negative = value < 0;
    return r;
}

// The rounded magnitude in thousandths: at most seven digits, below
// 10,000,000 (the fixed forms).
std::int64_t Thousandths(const RoundedCost& r)
{
    std::int64_t value = 0;
    for (int power = std::max(r.place - 1, 0); power >= -Decimals; --power) {
        const int index = r.place - 1 - power;
        const bool inDigits = index >= 0 && index < static_cast<int>(r.digits.size());
        value = value * 10 + (inDigits ? r.digits[static_cast<std::size_t>(index)] - '0' : 0);
    }
    return r.negative ? -value : value;
}

std::string Scientific(const RoundedCost& r, const RegionalSettings& regional)
{
    std::string text = r.negative ? "-" : "";
    text += r.digits.front();
    if (r.digits.size() > 1)
        text += regional.DecimalSeparator + r.digits.substr(1);
    return text + "E" + std::to_string(r.place - 1);
}

std::uint64_t Magnitude(std::int64_t value)
{
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// Integer digits grouped, the decimal separator and three decimals, no sign.
std::string Unsigned(std::uint64_t thousandths, std::string_view decimalSeparator, std::string_view thousands)
{
    const std::string digits = std::to_string(thousandths / 1000);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += thousands;
        text += digits[i];
    }
    std::string fraction = std::to_string(thousandths % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return text + std::string(decimalSeparator) + fraction;
}

} // namespace

std::string FormatCostFixed(double cost, const RegionalSettings& regional)
{
    const RoundedCost r = Round(cost);
    if (r.special)
        return r.text;
    if (r.place >= ScientificPlace)
        return Scientific(r, regional);
    return AmountText(Thousandths(r), regional.DecimalSeparator);
}

bool HasFixedForm(double cost)
{
    const RoundedCost r = Round(cost);
    return !r.special && r.place < ScientificPlace;
}

std::string FormatCostCurrency(double cost, const RegionalSettings& regional)
{
    const RoundedCost r = Round(cost);
    if (r.special)
        return r.text;
    if (r.place >= ScientificPlace)
        return Scientific(r, regional);
    return CurrencyAmountText(Thousandths(r), regional);
}

std::string AmountText(
    std::int64_t thousandths, std::string_view decimalSeparator, std::string_view thousandsSeparator)
{
    // Appended, not "x" + a temporary: GCC 12 at -O3 takes that insert for an
    // overlapping copy (-Wrestrict), wrongly.
    std::string text = thousandths < 0 ? "-" : "";
    text += Unsigned(Magnitude(thousandths), decimalSeparator, thousandsSeparator);
    return text;
}

std::string CurrencyAmountText(std::int64_t thousandths, const RegionalSettings& regional)
{
    const std::string amount
        = Unsigned(Magnitude(thousandths), regional.DecimalSeparator, regional.ThousandSeparator);
    std::string text = thousandths < 0 ? "-" : "";
    text += PlaceCurrencySymbol(amount, regional);
    return text;
}

std::string PlaceCurrencySymbol(const std::string& amount, const RegionalSettings& regional)
{
    const std::string& symbol = regional.CurrencySymbol;
    switch (regional.CurrencyFormat) {
    case CurrencyPlacement::Before:
        return symbol + amount;
    case CurrencyPlacement::After:
        return amount + symbol;
    case CurrencyPlacement::BeforeWithSpace:
        return symbol + " " + amount;
    case CurrencyPlacement::AfterWithSpace:
        return amount + " " + symbol;
    }
    return amount;
}

} // namespace tellaro

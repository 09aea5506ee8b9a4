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

// The digit of weight 10^power.
char DigitAt(const RoundedCost& r, int power)
{
    const int index = r.place - 1 - power;
    if (index < 0 || index >= static_cast<int>(r.digits.size()))
        return '0';
    return r.digits[static_cast<std::size_t>(index)];
}

std::string Scientific(const RoundedCost& r, const RegionalSettings& regional)
{
    std::string text = r.negative ? "-" : "";
    text += r.digits.front();
    if (r.digits.size() > 1)
        text += regional.DecimalSeparator + r.digits.substr(1);
    return text + "E" + std::to_string(r.place - 1);
}

// Integer digits, the decimal separator and three decimals, no sign.
std::string Unsigned(const RoundedCost& r, const RegionalSettings& regional, const std::string& thousands)
{
    std::string text;
    const int top = std::max(r.place - 1, 0);
    for (int power = top; power >= 0; --power) {
        text += DigitAt(r, power);
        if (power > 0 && power % 3 == 0)
            text += thousands;
    }
    text += regional.DecimalSeparator;
    for (int power = -1; power >= -Decimals; --power)
        text += DigitAt(r, power);
    return text;
}

} // namespace

std::string FormatCostFixed(double cost, const RegionalSettings& regional)
{
    const RoundedCost r = Round(cost);
    if (r.special)
        return r.text;
    if (r.place >= ScientificPlace)
        return Scientific(r, regional);
    // Appended, not "x" + a temporary: GCC 12 at -O3 takes that insert for an
    // overlapping copy (-Wrestrict), wrongly.
    std::string text = r.negative ? "-" : "";
    text += Unsigned(r, regional, std::string());
    return text;
}

std::string FormatCostCurrency(double cost, const RegionalSettings& regional)
{
    const RoundedCost r = Round(cost);
    if (r.special)
        return r.text;
    if (r.place >= ScientificPlace)
        return Scientific(r, regional);
    std::string text = r.negative ? "-" : "";
    text += PlaceCurrencySymbol(Unsigned(r, regional, regional.ThousandSeparator), regional);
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

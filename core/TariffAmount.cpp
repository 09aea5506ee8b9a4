/*
 * Turns the decimal text of an amount into whole millionths and back with integers alone, so no
 * binary rounding enters. ReadAmount checks the shape of the text first and works out the number
 * only when nothing can overflow; every rejection leaves through Refuse.
 */
#include "core/TariffAmount.h"

namespace tellaro {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<std::int64_t> Refuse(std::string* problem, const char* why)
{
    if (problem != nullptr)
        *problem = why;
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> ReadAmount(std::string_view text, std::string* problem)
{
    if (!text.empty() && text.front() == '-')
        return Refuse(problem, "is not an amount: amounts are never negative");
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals
        = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto allDigits = [](std::string_view part) {
        for (const char c : part)
            if (!IsDigit(c))
                return false;
        return true;
    };
    if (whole.empty() || !allDigits(whole) || !allDigits(decimals)
        || (point != std::string_view::npos && decimals.empty()))
        return Refuse(problem, "is not an amount (digits, and decimals after a point)");
    if (decimals.size() > static_cast<std::size_t>(AmountDecimals))
        return Refuse(problem, "has more than 6 decimals");
    // Leading zeros do not count towards the twelve digits; the last digit stays, so "000" still
    // reads as 0.
    std::size_t first = 0;
    while (first + 1 < whole.size() && whole[first] == '0')
        ++first;
    if (whole.size() - first > 12)
        return Refuse(problem, "is too large: at most 12 digits before the point");
    // Twelve digits times 10^6 plus a fraction below 10^6 stays under 10^18, which fits 64 bits.
    std::int64_t value = 0;
    for (const char c : whole.substr(first))
        value = value * 10 + (c - '0');
    std::int64_t fraction = 0;
    // Missing decimals count as zeros: "0.5" gives 500000.
    for (std::size_t i = 0; i < static_cast<std::size_t>(AmountDecimals); ++i)
        fraction = fraction * 10 + (i < decimals.size() ? decimals[i] - '0' : 0);
    return value * MillionthsPerUnit + fraction;
}

std::string AmountText(std::int64_t millionths)
{
    std::string text = std::to_string(millionths / MillionthsPerUnit);
    std::int64_t fraction = millionths % MillionthsPerUnit;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // The remainder lost its leading zeros: 12000001 leaves 1, which must become "000001"
        // before the trailing zeros go.
        digits.insert(0, static_cast<std::size_t>(AmountDecimals) - digits.size(), '0');
        while (digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    return text;
}

} // namespace tellaro

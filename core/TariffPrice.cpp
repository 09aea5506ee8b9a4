#include "core/TariffPrice.h"

#include <charconv>
#include <cstdlib>

namespace tellaro {

namespace {

// "value x 10^-decimals" as a decimal text.
std::string DecimalText(std::int64_t value, int decimals)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    const auto places = static_cast<std::size_t>(decimals);
    std::string text = value < 0 ? "-" : "";
    if (places == 0)
        return text + digits;
    if (digits.size() <= places)
        return text + "0." + std::string(places - digits.size(), '0') + digits;
    return text + digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
}

// The double nearest a decimal (from_chars rounds correctly, in any locale).
double NearestDouble(std::int64_t value, int decimals)
{
    const std::string text = DecimalText(value, decimals);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

} // namespace

double TariffPrice::CallCost() const
{
    return NearestDouble(Rounded, Digits);
}

std::int64_t TariffPrice::TenThousandths() const
{
    std::int64_t value = Rounded;
    for (int d = Digits; d < 4; ++d)
        value *= 10;
    return value;
}

std::string TariffPrice::RoundedText() const
{
    return DecimalText(Rounded, Digits);
}

double TariffQuote::RateInHundredths() const
{
    // Millionths of a hundredth, or of the currency: a hundredth is 10^4 of them.
    return NearestDouble(Rate, Unit == TariffUnit::Hundredths ? 6 : 4);
}

} // namespace tellaro

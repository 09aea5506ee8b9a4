// The two cost texts: FormatCostFixed (the log) and FormatCostCurrency (the
// message) on any double, on values near thousandths and half-thousandths,
// and on costs worked out by ComputeCost, with several regional forms.
//
// Invariants of the fixed form: a minus sign only on a value that does not
// print as zero, exactly three decimals after the separator, no figure
// beyond the seventh significant one, and the digits read back within half a
// unit of the last kept place of the cost (half a thousandth below 10,000).
// The currency form is the fixed form grouped and with the symbol.

#include "FuzzSupport.h"
#include "core/CallData.h"
#include "core/Cost.h"
#include "core/CostText.h"
#include "core/Errors.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace tellaro;

namespace {

bool AllDigits(const std::string& s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

double ChooseCost(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: {
        const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case 1: {
        // Around a thousandth or a half-thousandth, a few steps apart.
        const std::int64_t k = in.ConsumeIntegralInRange<std::int64_t>(-40'000'000'000LL, 40'000'000'000LL);
        double value = static_cast<double>(k) / (in.ConsumeBool() ? 1000.0 : 2000.0);
        const int steps = in.ConsumeIntegralInRange(-3, 3);
        for (int i = 0; i < std::abs(steps); ++i)
            value = std::nextafter(value, steps < 0 ? -INFINITY : INFINITY);
        return value;
    }
    case 2:
        return in.ConsumeFloatingPointInRange(-1e9, 1e9);
    default: {
        // A call as the call window finishes it.
        TCallData call;
        call.Hrs = in.ConsumeIntegralInRange(0, 1000);
        call.Mins = in.ConsumeIntegralInRange(0, 59);
        call.Secs = in.ConsumeIntegralInRange(0, 59);
        call.CurrentRate = in.ConsumeFloatingPointInRange(0.0, 1000.0);
        call.MinimumCharge = std::to_string(in.ConsumeIntegralInRange(0, 500));
        ComputeCost(call, RegionalSettings {});
        return call.CallCost;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    static const char* const decimals[] = { ".", ",", "\xd9\xab" };
    static const char* const thousands[] = { ",", ".", " ", "\xc2\xa0", "" };
    static const char* const symbols[] = { "", "\xc2\xa3", "\xe2\x82\xac", "kr" };
    RegionalSettings regional;
    regional.DecimalSeparator = decimals[in.ConsumeIntegralInRange<std::size_t>(0, std::size(decimals) - 1)];
    regional.ThousandSeparator
        = thousands[in.ConsumeIntegralInRange<std::size_t>(0, std::size(thousands) - 1)];
    regional.CurrencySymbol = symbols[in.ConsumeIntegralInRange<std::size_t>(0, std::size(symbols) - 1)];
    regional.CurrencyFormat = static_cast<CurrencyPlacement>(in.ConsumeIntegralInRange(0, 3));
    const double cost = ChooseCost(in);

    const std::string fixed = FormatCostFixed(cost, regional);
    const std::string currency = FormatCostCurrency(cost, regional);

    if (std::isnan(cost)) {
        FUZZ_CHECK(fixed == "NAN" && currency == "NAN");
        return 0;
    }
    if (std::isinf(cost)) {
        FUZZ_CHECK(fixed == (cost < 0 ? "-INF" : "INF") && currency == fixed);
        return 0;
    }

    const bool scientific = std::fabs(cost) >= 9999999.5;
    if (scientific) {
        // -d[.ddddddd]E<power>, no symbol, same in both forms.
        FUZZ_CHECK(currency == fixed);
        const std::size_t e = fixed.find('E');
        FUZZ_CHECK(e != std::string::npos);
        FUZZ_CHECK(AllDigits(fixed.substr(e + 1)));
        FUZZ_CHECK(fixed.substr(e + 1).front() != '0');
        FUZZ_CHECK((fixed.front() == '-') == (cost < 0));
        return 0;
    }
    FUZZ_CHECK(fixed.find('E') == std::string::npos);

    // [-]integer SEP three decimals
    const std::string& sep = regional.DecimalSeparator;
    const bool minus = !fixed.empty() && fixed.front() == '-';
    const std::string body = minus ? fixed.substr(1) : fixed;
    const std::size_t at = body.find(sep);
    FUZZ_CHECK(at != std::string::npos);
    const std::string integer = body.substr(0, at);
    const std::string decimalsText = body.substr(at + sep.size());
    FUZZ_CHECK(AllDigits(integer));
    FUZZ_CHECK(integer == "0" || integer.front() != '0');
    FUZZ_CHECK(decimalsText.size() == 3 && AllDigits(decimalsText));

    const std::string digits = integer + decimalsText;
    const bool printsZero = digits.find_first_not_of('0') == std::string::npos;
    FUZZ_CHECK(!(minus && printsZero));
    FUZZ_CHECK(minus == (cost < 0 && !printsZero));

    // At most seven significant figures: beyond them only zeros.
    const std::size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos && digits.size() - first > 7)
        FUZZ_CHECK(digits.find_first_not_of('0', first + 7) == std::string::npos);

    // The digits read back close to the cost.
    const long double printed
        = std::strtold((integer + "." + decimalsText).c_str(), nullptr) * (minus ? -1.0L : 1.0L);
    const int integerDigits = integer == "0" ? 0 : static_cast<int>(integer.size());
    const long double halfUnit = 0.5L * std::pow(10.0L, std::max(-3, integerDigits - 7));
    const long double error = std::fabs(printed - static_cast<long double>(cost));
    if (!(error <= halfUnit * (1 + 1e-12L) + 1e-15L * std::fabs(static_cast<long double>(cost)))) {
        std::fprintf(stderr, "cost %.17g printed %s error %Lg\n", cost, fixed.c_str(), error);
        std::abort();
    }

    // The currency form: the same digits grouped by threes, the symbol in its place.
    std::string grouped;
    for (std::size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0)
            grouped += regional.ThousandSeparator;
        grouped += integer[i];
    }
    std::string amount = grouped + sep + decimalsText;
    const std::string& symbol = regional.CurrencySymbol;
    switch (regional.CurrencyFormat) {
    case CurrencyPlacement::Before:
        amount = symbol + amount;
        break;
    case CurrencyPlacement::After:
        amount = amount + symbol;
        break;
    case CurrencyPlacement::BeforeWithSpace:
        amount = symbol + " " + amount;
        break;
    case CurrencyPlacement::AfterWithSpace:
        amount = amount + " " + symbol;
        break;
    }
    FUZZ_CHECK(currency == (minus ? "-" : "") + amount);
    return 0;
}

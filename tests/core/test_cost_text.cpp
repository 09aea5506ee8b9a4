#include "core/CostText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace tellaro;

namespace {

struct FixedCase
{
    double value;
    const char* text;
};

class FixedForm : public ::testing::TestWithParam<FixedCase>
{
};

TEST_P(FixedForm, WritesThreeDecimalsAfterRounding)
{
    EXPECT_EQ(FormatCostFixed(GetParam().value, RegionalSettings {}), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(CostText, FixedForm,
    ::testing::Values(FixedCase { 0, "0.000" }, FixedCase { 0.1, "0.100" }, FixedCase { 0.0833333, "0.083" },
        FixedCase { 1.5, "1.500" }, FixedCase { 0.0625, "0.063" }, FixedCase { 0.15, "0.150" },
        FixedCase { 0.2, "0.200" },
        // seven significant digits at most: the third decimal goes
        FixedCase { 12345.678, "12345.680" }, FixedCase { 1234567.891, "1234568.000" },
        // half away from zero, with carries in front
        FixedCase { 0.0005, "0.001" }, FixedCase { 9.9996, "10.000" }, FixedCase { 999.9995, "1000.000" },
        FixedCase { 0.00049999, "0.000" }, FixedCase { 0.0000499, "0.000" }, FixedCase { 1e-300, "0.000" },
        // the stored costs of 21 s and 27 s at a rate of 1
        FixedCase { 0x1.cac083126e979p-9, "0.004" }, FixedCase { 0x1.26e978d4fdf3bp-8, "0.004" },
        // the short scientific form from 10,000,000 on
        FixedCase { 12345678.9, "1.234568E7" }, FixedCase { 1e7, "1E7" }, FixedCase { 9999999.9996, "1E7" },
        FixedCase { 9999999.4, "9999999.000" }, FixedCase { 1.5e300, "1.5E300" },
        FixedCase { -12345678.9, "-1.234568E7" },
        // signs: a value that rounds to zero has none
        FixedCase { -0.0004, "0.000" }, FixedCase { -0.0, "0.000" }, FixedCase { -1e-20, "0.000" },
        FixedCase { -0.0005, "-0.001" }, FixedCase { -1.5, "-1.500" },
        FixedCase { std::numeric_limits<double>::infinity(), "INF" },
        FixedCase { -std::numeric_limits<double>::infinity(), "-INF" }, FixedCase { std::nan(""), "NAN" }));

RegionalSettings British()
{
    RegionalSettings r;
    r.CurrencySymbol = "£"; // UTF-8, as the source file
    r.CurrencyFormat = CurrencyPlacement::Before;
    return r;
}

RegionalSettings German(CurrencyPlacement placement)
{
    RegionalSettings r;
    r.DecimalSeparator = ",";
    r.ThousandSeparator = ".";
    r.CurrencySymbol = "€";
    r.CurrencyFormat = placement;
    return r;
}

RegionalSettings French()
{
    RegionalSettings r = German(CurrencyPlacement::AfterWithSpace);
    r.ThousandSeparator = "\u00a0"; // no-break space: more than one byte
    return r;
}

TEST(CostText, FixedFormUsesTheRegionalDecimalSeparatorAndNoGrouping)
{
    const RegionalSettings german = German(CurrencyPlacement::AfterWithSpace);
    EXPECT_EQ(FormatCostFixed(0.15, german), "0,150");
    EXPECT_EQ(FormatCostFixed(1234567.8, german), "1234568,000");
    EXPECT_EQ(FormatCostFixed(12345678.9, german), "1,234568E7");
    EXPECT_EQ(FormatCostFixed(1234.5, British()), "1234.500");
}

struct CurrencyCase
{
    const char* name;
    double value;
    RegionalSettings regional;
    const char* text;
};

class CurrencyForm : public ::testing::TestWithParam<CurrencyCase>
{
};

TEST_P(CurrencyForm, GroupsThousandsAndPlacesTheSymbol)
{
    EXPECT_EQ(FormatCostCurrency(GetParam().value, GetParam().regional), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(CostText, CurrencyForm,
    ::testing::Values(CurrencyCase { "BritishSmall", 0.15, British(), "£0.150" },
        CurrencyCase { "BritishThousands", 1234.5, British(), "£1,234.500" },
        CurrencyCase { "BritishMillions", 1234567.8, British(), "£1,234,568.000" },
        CurrencyCase { "BritishExactThousand", 1000, British(), "£1,000.000" },
        CurrencyCase { "BritishHundreds", 999.5, British(), "£999.500" },
        CurrencyCase { "BritishZero", 0, British(), "£0.000" },
        CurrencyCase { "BritishCarryToThousand", 999.9995, British(), "£1,000.000" },
        CurrencyCase { "ScientificHasNoSymbol", 12345678.9, British(), "1.234568E7" },
        CurrencyCase { "NoSymbolByDefault", 1234.5, RegionalSettings {}, "1,234.500" },
        CurrencyCase { "SymbolBehind", 0.15, German(CurrencyPlacement::After), "0,150€" },
        CurrencyCase {
            "SymbolInFrontWithBlank", 1234.5, German(CurrencyPlacement::BeforeWithSpace), "€ 1.234,500" },
        CurrencyCase {
            "SymbolBehindWithBlank", 1234.5, German(CurrencyPlacement::AfterWithSpace), "1.234,500 €" },
        CurrencyCase { "MultiByteThousandsSeparator", 123456.75, French(), "123\u00a0456,800 €" },
        CurrencyCase { "NegativeSignInFront", -1234.5, British(), "-£1,234.500" },
        CurrencyCase { "TinyNegativeHasNoSign", -0.0001, British(), "£0.000" }),
    [](const auto& info) { return std::string(info.param.name); });

// An exact amount in thousandths (the log tool's totals) reads as the
// program's message shows a cost of that value: for the settings where the
// two could part (no symbol with a spaced placement, a thousands separator
// equal to the decimal one, a negative amount), and past the range of the
// cost's seven digits.
TEST(AmountText, ReadsAsTheCostMessage)
{
    struct Case
    {
        const char* name;
        std::string decimal;
        std::string thousands;
        std::string symbol;
        CurrencyPlacement placement;
        std::int64_t thousandths;
        const char* expected;
    };
    const std::vector<Case> cases {
        { "symbol before", ".", ",", "£", CurrencyPlacement::Before, 1234500, "£1,234.500" },
        { "symbol after, spaced", ",", ".", "€", CurrencyPlacement::AfterWithSpace, 1234500, "1.234,500 €" },
        { "no symbol, spaced before", ".", ",", "", CurrencyPlacement::BeforeWithSpace, 150, " 0.150" },
        { "no symbol, spaced after", ".", ",", "", CurrencyPlacement::AfterWithSpace, 150, "0.150 " },
        { "thousands as decimal", ",", ",", "kr", CurrencyPlacement::AfterWithSpace, 1234500,
            "1,234,500 kr" },
        { "negative", ".", ",", "£", CurrencyPlacement::Before, -1234500, "-£1,234.500" },
        { "zero", ".", ",", "£", CurrencyPlacement::Before, 0, "£0.000" },
    };
    for (const Case& c : cases) {
        RegionalSettings regional;
        regional.DecimalSeparator = c.decimal;
        regional.ThousandSeparator = c.thousands;
        regional.CurrencySymbol = c.symbol;
        regional.CurrencyFormat = c.placement;
        EXPECT_EQ(CurrencyAmountText(c.thousandths, regional), c.expected) << c.name;
        EXPECT_EQ(FormatCostCurrency(static_cast<double>(c.thousandths) / 1000, regional), c.expected)
            << c.name;
    }
    RegionalSettings british;
    british.CurrencySymbol = "£";
    EXPECT_EQ(CurrencyAmountText(INT64_MIN, british), "-£9,223,372,036,854,775.808");
    EXPECT_EQ(AmountText(INT64_MAX, "."), "9223372036854775.807");
    EXPECT_EQ(AmountText(INT64_MIN, ","), "-9223372036854775,808");
    EXPECT_EQ(AmountText(-50, "."), "-0.050");
    EXPECT_EQ(AmountText(7, ".", ","), "0.007");
    EXPECT_EQ(AmountText(1000000000, ".", "\u00a0"), "1\u00a0000\u00a0000.000");
}

} // namespace

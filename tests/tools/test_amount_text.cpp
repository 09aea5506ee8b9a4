#include "core/CostText.h"
#include "tools/AmountText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;

namespace {

// The log tool shows an amount with its currency as the program's message
// shows a call's cost: the same amount reads the same in both, for the
// settings where the two could part (no symbol with a spaced placement, a
// thousands separator equal to the decimal one).
TEST(CurrencyText, ReadsAsTheProgramsCostMessage)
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
    };
    for (const Case& c : cases) {
        RegionalSettings regional;
        regional.DecimalSeparator = c.decimal;
        regional.ThousandSeparator = c.thousands;
        regional.CurrencySymbol = c.symbol;
        regional.CurrencyFormat = c.placement;
        EXPECT_EQ(logtool::CurrencyText(c.thousandths, regional), c.expected) << c.name;
        EXPECT_EQ(FormatCostCurrency(static_cast<double>(c.thousandths) / 1000, regional), c.expected)
            << c.name;
    }
}

} // namespace

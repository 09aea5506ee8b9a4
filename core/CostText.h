#pragma once

#include "core/RegionalSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tellaro {

// The two texts of a call's cost. Both start from the double: its decimal
// expansion to 18 significant digits is cut to N = min(P + 3, 7) significant
// digits, P being the place of the first significant digit (the number of
// integer digits, or minus the zeros after the decimal point), rounding half
// away from zero; N below 0 gives 0. From 10,000,000 on both give the short
// scientific form (12345678.9 gives 1.234568E7, 10,000,000 gives 1E7).
// Infinite and undefined values read INF, -INF and NAN. Texts are UTF-8.

// The log's form: the regional decimal separator, exactly three decimals, no
// thousands separators, a minus sign only when the value does not round to
// zero. 0.0625 gives 0.063, 12345.678 gives 12345.680.
std::string FormatCostFixed(double cost, const RegionalSettings& regional);

// True when FormatCostFixed writes the cost with its three decimals: a
// number whose magnitude rounds below 10,000,000 (from there on the log
// gets the scientific form).
bool HasFixedForm(double cost);

// The message's form: as the log's form, with the regional thousands
// separator between groups of three integer digits and the currency symbol
// placed as RegionalSettings::CurrencyFormat says (£0.150, £1,234.500,
// 1,234.500 £). A negative amount (which a call never costs) gets its minus
// sign in front of everything. The scientific form has no symbol.
std::string FormatCostCurrency(double cost, const RegionalSettings& regional);

// An amount given exactly in thousandths of the currency unit, as the log's
// form writes a cost: a minus sign for a negative amount, the integer digits
// with `thousandsSeparator` between groups of three (none when it is empty),
// the decimal separator and three decimals. 1234500 gives 1234.500 with "."
// and no thousands separator, 1.234,500 with "," and ".". UTF-8.
std::string AmountText(
    std::int64_t thousandths, std::string_view decimalSeparator, std::string_view thousandsSeparator = {});

// The same as the message shows a cost (FormatCostCurrency): the regional
// separators, the currency symbol placed as RegionalSettings::CurrencyFormat
// says, a minus sign in front of everything. £1,234.500, 1.234,500 €.
std::string CurrencyAmountText(std::int64_t thousandths, const RegionalSettings& regional);

// An unsigned amount's text with the currency symbol placed as
// RegionalSettings::CurrencyFormat says: the message's one rule, for every
// amount shown with its currency. The space of a spaced placement stays
// when the symbol is empty.
std::string PlaceCurrencySymbol(const std::string& amount, const RegionalSettings& regional);

} // namespace tellaro

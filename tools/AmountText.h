#pragma once

#include "core/RegionalSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tellaro::logtool {

// Amounts of the log tool, given exactly in thousandths of the currency unit
// and shown with exactly three decimals, as the log writes costs. UTF-8.

// A minus sign for negative amounts, the integer digits, the separator and
// three decimals: 1234.500 with ".".
std::string AmountText(std::int64_t thousandths, std::string_view decimalSeparator);

// The same with the thousands separator between groups of three integer
// digits and the currency symbol placed as the settings say: £1,234.500,
// 1.234,500 €. The program's own form of a cost in its message
// (FormatCostCurrency, PlaceCurrencySymbol), so that both show an amount alike.
std::string CurrencyText(std::int64_t thousandths, const RegionalSettings& regional);

} // namespace tellaro::logtool

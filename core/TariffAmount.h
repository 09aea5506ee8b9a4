#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// The amounts of a tariff file: exact decimals with a point, at most six
// decimals, never negative, held as whole millionths of the file's unit, so
// that no amount is ever rounded on its way in.
inline constexpr std::int64_t MillionthsPerUnit = 1000000;
inline constexpr int AmountDecimals = 6;
// 999,999,999,999.999999: twelve integer digits.
inline constexpr std::int64_t LargestAmount = 999'999'999'999'999'999;

// Reads an amount: digits, then optionally a point and one to six digits
// ("8", "0.5", "12.000001"). Anything else gives none and, in `problem`, what
// is wrong with it in words that follow the quoted text (`is not an amount`,
// `has more than 6 decimals`...).
std::optional<std::int64_t> ReadAmount(std::string_view text, std::string* problem = nullptr);

// The shortest text of an amount: "8", "0.5", "12.000001".
std::string AmountText(std::int64_t millionths);

} // namespace tellaro

#pragma once

#include <optional>
#include <string>

namespace tellaro {

// Longest number a telephony request takes.
inline constexpr std::size_t kMaxTelephonyNumberLength = 80;

// The tel: URI (RFC 3966) for a number given as Windows-1252 bytes, e.g.
// "0123 456#" gives "tel:0123%20456%23". Nothing when the number is empty,
// longer than 80 characters, has no digit, or holds a character that cannot
// be dialled. Diallable are the digits, '*', '#', a '+' in front, and the
// separators blank, '-', '.', '(' and ')'. Everything but digits, '+', '*',
// '-', '.', '(' and ')' is percent-encoded.
std::optional<std::string> TelUriFromNumber(const std::string& number);

} // namespace tellaro

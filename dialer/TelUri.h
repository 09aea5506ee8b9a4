#pragma once

#include <optional>
#include <string>

namespace tellaro {

// Longest number a telephony request takes.
inline constexpr std::size_t MaxTelephonyNumberLength = 80;

// The tel: URI (RFC 3966) for a number given as Windows-1252 bytes. The
// number is carried as it is, neither checked nor rewritten: the phone app
// decides what it can dial. Digits, letters and '+', '*', '-', '.', '(' and
// ')' stay as they are; every other character is percent-encoded (in UTF-8),
// so that nothing in a number can read as URI syntax or split a command line:
// "0190 5678" gives "tel:0190%205678", "*31#0800" gives "tel:*31%230800",
// "0123,4" gives "tel:0123%2C4". Nothing when the number is empty, longer
// than 80 characters, or holds a control character, which no URI carries.
std::optional<std::string> TelUriFromNumber(const std::string& number);

} // namespace tellaro

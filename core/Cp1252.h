#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// Tellaro's files hold 8-bit text in Windows-1252 on every platform, so that
// files move between Windows and Linux machines unchanged. Text is turned
// into Unicode (UTF-8) only where a window shows it or takes it.

// Every byte maps to a character; the five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, so that any byte string survives the round trip.
std::string Cp1252ToUtf8(std::string_view bytes);

// Returns nothing when the text holds a character Windows-1252 lacks (or is
// not valid UTF-8).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// As above, but a character Windows-1252 lacks becomes '?'.
std::string Utf8ToCp1252Lossy(std::string_view utf8);

} // namespace tellaro

#pragma once

#include "core/TextCodec.h"

#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// Tellaro's files hold 8-bit text in Windows-1252 on every platform, so that
// files move between Windows and Linux machines unchanged. Text is turned
// into Unicode (UTF-8) only where a window shows it or takes it.

// The characters of the bytes 0x80 to 0xFF, the one Windows-1252 table of
// the program (the phone book's code page 1252 uses it too). Every byte maps
// to a character; the five bytes Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so that any
// byte string survives the round trip.
const UpperHalf& Cp1252UpperHalf();

std::string Cp1252ToUtf8(std::string_view bytes);

// Returns nothing when the text holds a character Windows-1252 lacks (or is
// not valid UTF-8, by TextCodec's rules).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// As above, but a character Windows-1252 lacks becomes '?', and so does each
// byte that does not start a valid UTF-8 sequence.
std::string Utf8ToCp1252Lossy(std::string_view utf8);

} // namespace tellaro

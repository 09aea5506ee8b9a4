#pragma once

#include <string>
#include <string_view>

namespace tellaro {

// Control characters: the bytes below 0x20 and 0x7F (the same in UTF-8 and
// Windows-1252). A number holding one would send a modem a second command, a
// name holding one would forge lines in the call log or escape sequences on
// a terminal. Every printable character is allowed.
constexpr bool IsControlCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

inline bool HoldsControlCharacter(std::string_view text)
{
    for (const char c : text)
        if (IsControlCharacter(c))
            return true;
    return false;
}

// The text with each control character as a blank.
inline std::string ControlCharactersAsBlanks(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (IsControlCharacter(c))
            c = ' ';
    return out;
}

} // namespace tellaro

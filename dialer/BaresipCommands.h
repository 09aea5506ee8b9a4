#pragma once

#include "core/AnsiString.h"

#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// The longest dial target sent: baresip reads a command and its parameters
// into 1024 bytes and silently cuts off the rest.
inline constexpr std::size_t BaresipMaxDialTarget = 900;

// What the dial command dials for a number (Windows-1252, as the phone book
// holds it), in UTF-8. A number made only of digits, "+", "*", "#" and the
// separators people write into numbers (blanks, "-", ".", "/", "(", ")")
// loses the separators, since a SIP address cannot hold a blank; anything
// else (a name, "sip:alice@example.com") is sent as written, blanks at the
// ends taken off. baresip completes a target without "@" with its current
// account's domain.
//
// Nothing when there is nothing to dial (baresip would dial its last number
// again) or the target is too long for the command.
std::optional<std::string> BaresipDialTarget(const AnsiString& number);

// One command for the control port, framed: {"command":...,"params":...,
// "token":...} in a netstring. params is left out when empty; baresip echoes
// token in its response.
std::string BaresipCommand(std::string_view command, std::string_view params, std::string_view token);

} // namespace tellaro

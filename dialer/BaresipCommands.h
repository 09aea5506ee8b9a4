#pragma once

#include "core/AnsiString.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// True when peerUri (a call event's "peeruri") is the address baresip made
// of target (what BaresipDialTarget gave) when it dialled it: baresip puts
// "sip:" in front of a target without it, and its current account's domain
// after a target without "@"; it may add the account's URI parameters. The
// user part counts exactly, the host without regard to case; a display name
// and angle brackets around either are left out.
bool BaresipDialledPeer(std::string_view target, std::string_view peerUri);

// The ids of the calls baresip's "listcalls" output names
// ("[line 1, id 78805043ac68e181]  0:00:05  ESTABLISHED ..."). baresip 1.0
// names none (its lines read "[line 1]  ..."): then nothing.
std::vector<std::string> BaresipListedCallIds(std::string_view output);

// One command for the control port, framed: {"command":...,"params":...,
// "token":...} in a netstring. params is left out when empty; baresip echoes
// token in its response.
std::string BaresipCommand(std::string_view command, std::string_view params, std::string_view token);

} // namespace tellaro

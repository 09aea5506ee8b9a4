#pragma once

#include "core/AnsiString.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// What ModemManager says about one modem that carries voice calls, as far as
// the port box and the dial need it. Texts are UTF-8, as the bus carries them.
struct MobileModem
{
    std::string objectPath; // changes with every replug: never kept
    std::string model;
    std::string equipmentIdentifier; // the IMEI, ESN or MEID: stays with the device
    std::string device; // the physical device (a sysfs path)
    std::string primaryPort; // e.g. "ttyUSB2"
    std::vector<std::string> ports; // every port name ModemManager lists, e.g. "ttyUSB0", "cdc-wdm0"
};

// The longest port-box text of a modem, in characters: what a port box
// shows, far below the edit's own limit.
inline constexpr std::size_t MobileModemNameLimit = 64;
// The most characters of the equipment identifier a text shows.
inline constexpr std::size_t MobileModemIdentifierShown = 20;

// The port-box text of a modem: its model and the last idChars characters
// (four unless two modems would share the text; at most
// MobileModemIdentifierShown) of its equipment identifier,
// "Acme Voice 4G (7518)", in Windows-1252 as "settings.dat" keeps it (a
// character Windows-1252 lacks becomes '?'). The same device gives the same
// text after a restart or a replug. Both are the peer's words: control
// characters and direction marks are dropped and blanks run together
// (PeerText); an empty model reads "Mobile modem"; without an identifier the
// brackets are left out. A long model is cut, ending in "...", so that the
// whole text stays within MobileModemNameLimit and the identifier's digits
// that tell modems apart are always shown.
AnsiString MobileModemLineName(
    std::string_view model, std::string_view equipmentIdentifier, std::size_t idChars = 4);

// The equipment identifier as a port-box text shows it (UTF-8): its end,
// without control characters or direction marks.
std::string MobileModemIdentifierText(std::string_view equipmentIdentifier);

// True for a text of the form MobileModemLineName gives a modem with an
// identifier: something, a blank, then one to MobileModemIdentifierShown
// characters in brackets ("Acme Voice 4G (7518)").
bool LooksLikeMobileModemLineName(const AnsiString& text);

// True when devicePath (a real path, links resolved, e.g. "/dev/ttyUSB2")
// is one of the modem's ports or its primary port. ModemManager names ports
// by their name under /dev.
bool MobileModemHoldsDevice(const MobileModem& modem, std::string_view devicePath);

// The number as a modem's voice call takes it: the digits, a leading '+',
// '*', '#' and the pause ','; blanks, dashes, dots, slashes and brackets,
// which only format a number, are left out. Empty when anything else is in
// it (a letter, a ';' that would end the modem's dial command, a control
// character) or no digit is left.
std::string MobileModemDialString(const AnsiString& number);

} // namespace tellaro

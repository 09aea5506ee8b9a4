#pragma once

#include "core/AnsiString.h"
#include "dialer/DialerTypes.h"

#include <span>
#include <vector>

namespace tellaro {

class ICallLineSource;

// One of the port box's fixed items and how the dial request dials through
// it: the modem on a serial port (direct mode), or the desktop's phone app
// (telephony mode, no serial port touched). Neither reports the call's
// progress: the user starts the count.
struct PortBoxItem
{
    const char* text;
    TMode mode;
    TComPort port; // direct mode only
};

// The item that hands calls to the desktop's phone app.
inline constexpr const char* PhoneAppPortText = "Phone app";

// The fixed items in the order listed: "COM1" to "COM4", then "Phone app".
std::span<const PortBoxItem> FixedPortBoxItems();

// The fixed item whose text is exactly text, letter case and blanks
// included; nullptr for any other text ("com3", "phone app").
const PortBoxItem* FindFixedPortBoxItem(const AnsiString& text);

// Everything the port box lists, in order: the fixed items, then the lines
// of each source in the order the sources are given (each source's own
// order). A name listed earlier is not listed again.
std::vector<AnsiString> PortBoxTexts(std::span<ICallLineSource* const> sources);

} // namespace tellaro

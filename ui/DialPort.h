#pragma once

#include "core/AnsiString.h"
#include "dialer/DialerTypes.h"

#include <span>

namespace tellaro::ui {

// One item of the port box and how the dial request dials through it: the
// modem on a serial port (direct mode), or the desktop's phone app
// (telephony mode, no serial port touched).
struct DialPort
{
    const char* text;
    TMode mode;
    TComPort port; // direct mode only
};

// The item that hands calls to the desktop's phone app.
inline constexpr const char* PhoneAppPortText = "Phone app";

// The port box's items in the order listed: "COM1" to "COM4", then
// "Phone app".
std::span<const DialPort> DialPorts();

// The item whose text is exactly text, letter case and blanks included;
// nullptr for any other text, which the dial request refuses ("com3",
// "phone app").
const DialPort* FindDialPort(const AnsiString& text);

} // namespace tellaro::ui

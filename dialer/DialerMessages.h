#pragma once

#include "dialer/DialerTypes.h"

#include <string>

namespace tellaro {

// The dialer's messages in its six languages (UTF-8). A language outside the
// six speaks English.

// The confirmation question, with the number (UTF-8) in the middle.
std::string DialerConfirmText(TLanguage language, const std::string& number);

// The port cannot be opened, with the port name ("COM3").
std::string DialerPortText(TLanguage language, const std::string& portName);

// Shown after the dial string went out: the user picks up and clicks OK.
std::string DialerPickUpText(TLanguage language);

// The dial string could not be written.
std::string DialerDialFailureText(TLanguage language);

} // namespace tellaro

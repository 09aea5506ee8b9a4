#pragma once

#include "core/AnsiString.h"

#include <string>

namespace tellaro {

// What the user is told when a call could not be handed to the
// desktop's phone app, by the dialer's result word: "TapiNotAvailable" (no
// program takes phone links, and how to set one), "TapiInvalidAddress" (the
// number cannot be handed over, and why), "TapiFull", and any other word or
// none (the phone app did not take the call). UTF-8, for a plain box.
std::string PhoneAppRefusalText(const AnsiString& result);

} // namespace tellaro

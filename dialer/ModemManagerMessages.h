#pragma once

#include "core/AnsiString.h"

#include <string>
#include <string_view>

namespace tellaro {

// What the user reads when a call through ModemManager cannot be placed:
// which thing is wrong and what to do about it. lineName is the modem's
// port-box text (Windows-1252); every text returned is UTF-8.

std::string NoModemManagerMessage();
std::string ModemManagerTimeoutMessage(int seconds);
std::string ModemGoneMessage(const AnsiString& lineName);
std::string SimLockedMessage(const AnsiString& lineName);
std::string SimBlockedMessage(const AnsiString& lineName);
std::string NoSimMessage(const AnsiString& lineName);
std::string SimUnusableMessage(const AnsiString& lineName);
std::string ModemFailedMessage(const AnsiString& lineName);
std::string NotRegisteredMessage(const AnsiString& lineName);
std::string ModemStillStartingMessage(const AnsiString& lineName);
// ModemManager's own words (detail) are added after the sentence.
std::string EnableFailedMessage(const AnsiString& lineName, std::string_view detail);
std::string CallRefusedMessage(const AnsiString& lineName, std::string_view detail);
std::string NumberNotDiallableMessage(const AnsiString& number);

} // namespace tellaro

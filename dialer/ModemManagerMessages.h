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
// ModemManager's own words (detail) are added after the sentence, as the
// peer's words (PeerText: no control or direction marks, cut short, quoted).
std::string EnableFailedMessage(const AnsiString& lineName, std::string_view detail);
std::string CallRefusedMessage(const AnsiString& lineName, std::string_view detail);
std::string NumberNotDiallableMessage(const AnsiString& number);
// Two or more modems have what lineName says (the model and the end of the
// equipment identifier): the port box lists each under a longer text.
std::string ModemAmbiguousMessage(const AnsiString& lineName);

// True for the error a call ends with when no answer came within its time
// limit (org.freedesktop.DBus.Error.NoReply).
bool IsNoReplyError(std::string_view errorName);

// True for the errors that say ModemManager is not on the bus
// (ServiceUnknown, NameHasNoOwner, NoServer, Disconnected).
bool IsModemManagerAbsentError(std::string_view errorName);

// What was asked of ModemManager when a D-Bus error came back.
enum class ModemManagerRequest
{
    Call, // reading the modem, making, starting or ending a call: its refusal is CallRefusedMessage
    Enable, // Modem.Enable: its refusal is EnableFailedMessage
};

// The message for a D-Bus error that came back instead of an answer, sorted
// by its name: the time limit of limitSeconds passed (NoReply), ModemManager
// is not on the bus (ServiceUnknown, NameHasNoOwner, NoServer, Disconnected),
// the modem's object is gone (UnknownObject, UnknownMethod,
// UnknownInterface); any other error is ModemManager's refusal, its own words
// (errorMessage) added. The one place the bus's error names become messages.
std::string ModemManagerFailureMessage(std::string_view errorName, std::string_view errorMessage,
    const AnsiString& lineName, ModemManagerRequest request, int limitSeconds);

// ModemManager answered `what` (a method or signal, "GetManagedObjects")
// with arguments of the D-Bus type `sent` where its interface defines
// `expected` ("a{oa{sa{sv}}}"): nothing of it was read.
std::string UnexpectedReplyMessage(std::string_view what, std::string_view expected, std::string_view sent);

// The end of a call that rang at the far end and ended unanswered, with no
// reason from ModemManager: "No answer", and that a far end that turned the
// ringing call down reads the same, since ModemManager does not tell them
// apart.
std::string RangUnansweredMessage();

} // namespace tellaro

/*
 * Builds the sentences shown when a call through a mobile modem fails, and sorts D-Bus errors into
 * them. Text from outside is cleaned before it is joined in: line names and numbers lose their
 * control characters and become UTF-8, and what ModemManager sent passes through QuotedPeerText.
 * ModemManagerFailureMessage looks at the error's name first and falls back on the kind of
 * request, so that only a refusal carries ModemManager's own words. The functions share no state
 * and may be called in any order.
 */
#include "dialer/ModemManagerMessages.h"

#include "core/ControlCharacters.h"
#include "core/Cp1252.h"
#include "dialer/PeerText.h"

#include <initializer_list>

namespace tellaro {

namespace {

// Control characters are replaced while the text is still Windows-1252, and the result is
// converted afterwards. The sentences around it are UTF-8, so a line name joined in without this
// step would mix two encodings.
std::string Name(const AnsiString& lineName)
{
    return Cp1252ToUtf8(ControlCharactersAsBlanks(lineName));
}

std::string WithDetail(std::string sentence, std::string_view detail)
{
    // The test is made on the filtered text: a detail of nothing but blanks or control characters
    // comes back empty, and the sentence then stays without an empty pair of brackets.
    const std::string said = QuotedPeerText(detail);
    if (!said.empty()) {
        sentence += " (ModemManager: ";
        sentence += said;
        sentence += ")";
    }
    return sentence;
}

// Compares whole names, letter case included; a name that merely begins like a candidate does not
// match.
bool OneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    for (std::string_view candidate : names)
        if (name == candidate)
            return true;
    return false;
}

} // namespace

std::string NoModemManagerMessage()
{
    return "ModemManager is not running, so no mobile modem can place the call. Start it (for example with "
           "\"systemctl start ModemManager\") and dial again.";
}

// The seconds are printed as given, so the caller must pass the limit its request really ran with.
std::string ModemManagerTimeoutMessage(int seconds)
{
    return "ModemManager did not answer within " + std::to_string(seconds)
        + " seconds. Dial again; if this keeps happening, restart ModemManager.";
}

// Also the answer of ModemManagerFailureMessage when the bus no longer knows the modem's object.
std::string ModemGoneMessage(const AnsiString& lineName)
{
    return "The modem " + Name(lineName)
        + " is no longer there. Plug it in again, or choose another port, and dial again.";
}

std::string SimLockedMessage(const AnsiString& lineName)
{
    // The text says that 1234 is to be replaced, because a SIM card blocks itself after a few
    // wrong PINs.
    return "The SIM card of " + Name(lineName)
        + " is locked. Unlock it with its PIN (for example with \"mmcli --sim=0 --pin=1234\", your PIN in "
          "place of "
          "1234) and dial again.";
}

std::string SimBlockedMessage(const AnsiString& lineName)
{
    // Unblocking with a PUK also sets a new PIN, which is why the command takes both.
    return "The SIM card of " + Name(lineName)
        + " is blocked and needs its PUK. Unblock it (for example with \"mmcli --sim=0 --puk=PUK "
          "--pin=NEW-PIN\") "
          "and dial again.";
}

std::string NoSimMessage(const AnsiString& lineName)
{
    return Name(lineName) + " has no SIM card. Insert one and dial again.";
}

std::string SimUnusableMessage(const AnsiString& lineName)
{
    return "The SIM card of " + Name(lineName)
        + " cannot be used. Check that it is inserted properly and still valid, then dial again.";
}

std::string ModemFailedMessage(const AnsiString& lineName)
{
    return Name(lineName) + " does not work at the moment. Unplug it, plug it in again and dial again.";
}

std::string NotRegisteredMessage(const AnsiString& lineName)
{
    return Name(lineName)
        + " is not registered with a mobile network. Check the signal and that the SIM card may make calls, "
          "then dial again.";
}

std::string ModemStillStartingMessage(const AnsiString& lineName)
{
    return Name(lineName) + " is still starting. Wait a moment and dial again.";
}

std::string EnableFailedMessage(const AnsiString& lineName, std::string_view detail)
{
    // The detail follows the full stop, for example: ... and dial again. (ModemManager: "Not
    // allowed"). The advice therefore reads the same with or without it.
    return WithDetail(
        Name(lineName) + " could not be switched on. Check it with \"mmcli -m any\" and dial again.", detail);
}

std::string CallRefusedMessage(const AnsiString& lineName, std::string_view detail)
{
    return WithDetail(
        Name(lineName) + " refused the call. Check the number and the modem, then dial again.", detail);
}

std::string ModemAmbiguousMessage(const AnsiString& lineName)
{
    // Here lineName is the text the modems have in common, so it cannot tell the user which one to
    // pick.
    return "More than one modem is " + Name(lineName)
        + ". Choose the one to call with in the port box (each is listed with more of its identifier) and "
          "dial again.";
}

bool IsNoReplyError(std::string_view errorName)
{
    return errorName == "org.freedesktop.DBus.Error.NoReply";
}

bool IsModemManagerAbsentError(std::string_view errorName)
{
    return OneOf(errorName,
        { "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
            "org.freedesktop.DBus.Error.Disconnected", "org.freedesktop.DBus.Error.NoServer" });
}

// The three tests have no name in common, so their order does not change the result. limitSeconds
// matters only for NoReply, and request and errorMessage only when none of the tests matches.
std::string ModemManagerFailureMessage(std::string_view errorName, std::string_view errorMessage,
    const AnsiString& lineName, ModemManagerRequest request, int limitSeconds)
{
    if (IsNoReplyError(errorName))
        return ModemManagerTimeoutMessage(limitSeconds);
    if (IsModemManagerAbsentError(errorName))
        return NoModemManagerMessage();
    // A request to an object that has left the bus can fail with any of these names, depending on
    // how the service answers, so they all count as a modem that is gone.
    if (OneOf(errorName,
            { "org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.UnknownMethod",
                "org.freedesktop.DBus.Error.UnknownInterface" }))
        return ModemGoneMessage(lineName);
    return request == ModemManagerRequest::Enable ? EnableFailedMessage(lineName, errorMessage)
                                                  : CallRefusedMessage(lineName, errorMessage);
}

std::string UnexpectedReplyMessage(std::string_view what, std::string_view expected, std::string_view sent)
{
    // The type comes from the peer and is filtered and quoted; what and expected go in unchanged
    // and must be the program's own text. For example, sent "s" and expected "a{sv}" give ("s"
    // where "a{sv}" belongs), while an empty type gives the word nothing without quotes.
    std::string got = QuotedPeerText(sent);
    if (got.empty())
        got = "nothing";
    return "ModemManager answered " + std::string(what) + " with data of another type than its interface "
        + "defines (" + got + " where \"" + std::string(expected)
        + "\" belongs), so Tellaro did not read it. Restart ModemManager (for example with \"systemctl "
          "restart ModemManager\") and dial again.";
}

std::string RangUnansweredMessage()
{
    // ReportMobileCallState passes this along with CallEnd::NoAnswer. It tells how a call ended
    // and gives no advice, unlike the other messages.
    return "No answer (or the far end turned the ringing call down: ModemManager does not tell the two "
           "apart)";
}

std::string NumberNotDiallableMessage(const AnsiString& number)
{
    // The number is shown as it was entered apart from its control characters, so that the user
    // can find the character that does not fit. Nothing is checked here: the caller has already
    // decided.
    return "A mobile modem cannot dial \"" + Cp1252ToUtf8(ControlCharactersAsBlanks(number))
        + "\": it takes digits, a leading +, * and # only. Correct the number and dial again.";
}

} // namespace tellaro

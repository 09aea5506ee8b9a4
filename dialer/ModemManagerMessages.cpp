/*
 * Builds the sentences a user reads when a call over a mobile modem cannot be placed, each saying
 * what is wrong and what to try next. The functions share no state and may be called in any order.
 * A line name goes through Name, which makes it fit to stand in UTF-8 text, before it joins the
 * fixed words. The two messages that carry ModemManager's own words also go through WithDetail,
 * which sets them in brackets after the finished sentence.
 */
#include "dialer/ModemManagerMessages.h"

#include "core/ControlCharacters.h"
#include "core/Cp1252.h"

namespace tellaro {

namespace {

// Control characters are blanked while the text is still Windows-1252, and the conversion comes
// last, so the result can be joined to UTF-8 text. A line feed in a name cannot split the message.
std::string Name(const AnsiString& lineName)
{
    return Cp1252ToUtf8(ControlCharactersAsBlanks(lineName));
}

// Unlike a line name, detail is not converted, so the caller must pass UTF-8 for the result to
// stay UTF-8.
std::string WithDetail(std::string sentence, std::string_view detail)
{
    // An empty detail leaves the sentence as it is, without empty brackets. With "Busy" the text
    // ends in "dial again. (ModemManager: Busy)".
    if (!detail.empty()) {
        sentence += " (ModemManager: ";
        sentence += ControlCharactersAsBlanks(detail);
        sentence += ")";
    }
    return sentence;
}

} // namespace

std::string NoModemManagerMessage()
{
    return "ModemManager is not running, so no mobile modem can place the call. Start it (for example with "
           "\"systemctl start ModemManager\") and dial again.";
}

std::string ModemManagerTimeoutMessage(int seconds)
{
    return "ModemManager did not answer within " + std::to_string(seconds)
        + " seconds. Dial again; if this keeps happening, restart ModemManager.";
}

std::string ModemGoneMessage(const AnsiString& lineName)
{
    return "The modem " + Name(lineName)
        + " is no longer there. Plug it in again, or choose another port, and dial again.";
}

std::string SimLockedMessage(const AnsiString& lineName)
{
    return "The SIM card of " + Name(lineName)
        + " is locked. Unlock it with its PIN (for example with \"mmcli --sim=0 --pin=1234\", your PIN in "
          "place of "
          "1234) and dial again.";
}

std::string SimBlockedMessage(const AnsiString& lineName)
{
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
    return WithDetail(
        Name(lineName) + " could not be switched on. Check it with \"mmcli -m any\" and dial again.", detail);
}

std::string CallRefusedMessage(const AnsiString& lineName, std::string_view detail)
{
    return WithDetail(
        Name(lineName) + " refused the call. Check the number and the modem, then dial again.", detail);
}

std::string NumberNotDiallableMessage(const AnsiString& number)
{
    // The number is quoted with its wrong characters still in it, so that the user can find them;
    // like a line name it needs blanking and conversion first.
    return "A mobile modem cannot dial \"" + Cp1252ToUtf8(ControlCharactersAsBlanks(number))
        + "\": it takes digits, a leading +, * and # only. Correct the number and dial again.";
}

} // namespace tellaro

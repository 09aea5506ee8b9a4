#pragma once

#include "core/AnsiString.h"
#include "core/MessageBoxes.h"
#include "dialer/ISerialPortOpener.h"
#include "dialer/ITelephony.h"

#include <span>
#include <string>

namespace tellaro {

class ICallLine;
class ICallLineSource;

// What the main window asks for when the user presses Dial.
struct DialRequest
{
    AnsiString number; // CallData.DialNumber: the carrier prefix in front when the carrier box is set
    AnsiString carrierPrefix;
    AnsiString portText; // the port box's text, exactly as shown
    // The lines after "Phone app", searched in this order after the fixed
    // items; the sources also say which serial devices their lines hold.
    std::span<ICallLineSource* const> lineSources;
};

// How a dial request ended.
enum class DialOutcome
{
    // Refused before anything was dialled; the main window stays and shows
    // DialRefusalText.
    NoNumber, // no number, or only the carrier prefix
    PortNotSet, // the port box names no item and no line there is now
    NumberHoldsControlCharacter, // would end the dial command early (modem, line)
    PortHeldByLine, // COMn's device belongs to a line; lineName says which
                    // The modem on COMn (the call window takes over whatever happened).
    ModemDialled, // "OK": the user picked up the handset
    ModemPortNotOpened, // "COMOPENERROR"
    ModemDialFailed, // "DIALERROR"
                     // The desktop's phone app.
    PhoneAppTookCall, // "TapiConnected": the call window takes over
    PhoneAppMissing, // "TapiNotAvailable"
    PhoneAppBusy, // "TapiFull"
    PhoneAppRefusedNumber, // "TapiInvalidAddress"
    PhoneAppDidNotAnswer, // any other reply: no result word
                          // A line that reports the call's progress: nothing is dialled yet; the
                          // caller starts the call on line and follows its progress.
    OnLine,
};

struct DialRequestResult
{
    DialOutcome outcome = DialOutcome::PortNotSet;
    ICallLine* line = nullptr; // OnLine
    AnsiString lineName; // OnLine: the line dialled; PortHeldByLine: the line holding the port
    AnsiString portText; // the request's port box text
};

// The dial request's decisions, in order: a number to dial; the port box's
// item (a fixed one, else a line of the sources); no control character for
// the modem or a line; the modem's port not held by a line; then the modem or
// the phone app is dialled through a TDialer on ports and telephony (its
// boxes through boxes), and its result word read back. A line is only found,
// not dialled.
DialRequestResult RunDialRequest(
    const DialRequest& request, IMessageBoxes& boxes, ISerialPortOpener& ports, ITelephony& telephony);

// True for the outcomes refused before anything was dialled.
bool DialRefused(DialOutcome outcome);

// True when the call window takes over: the modem's outcomes (its failures
// too: the user times the call by hand) and the phone app's taken call.
bool DialOpensCallWindow(DialOutcome outcome);

// The dialer's result word CallData.DialResult keeps for an outcome that
// reached the dialer ("OK", "COMOPENERROR", "DIALERROR", "TapiConnected",
// "TapiNotAvailable", "TapiFull", "TapiInvalidAddress"); empty for the
// others and for a line, whose progress says how the call goes.
AnsiString DialResultWord(DialOutcome outcome);

// The message for a refused request (UTF-8), empty for the other outcomes.
std::string DialRefusalText(const DialRequestResult& result);

// Shown instead of dialling a number that holds a control character.
inline constexpr const char* NumberWithControlCharacterMessage
    = "The number holds a control character (such as a line break) and cannot be dialled";

} // namespace tellaro

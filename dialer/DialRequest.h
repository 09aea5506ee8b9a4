#pragma once

#include "core/AnsiString.h"
#include "core/MessageBoxes.h"
#include "dialer/DialerLine.h"
#include "dialer/ISerialPortOpener.h"
#include "dialer/ITelephony.h"

#include <memory>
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
                    // The line to place the call on: a fixed item's (the modem on COMn, the
                    // desktop's phone app: a DialerLine) or a source's. Nothing is dialled
                    // yet.
    OnLine,
};

struct DialRequestResult
{
    DialOutcome outcome = DialOutcome::PortNotSet;
    ICallLine* line = nullptr; // OnLine
    // The fixed item's line, which line points to; none for a source's line.
    std::unique_ptr<DialerLine> dialerLine;
    AnsiString lineName; // OnLine: the port box's text; PortHeldByLine: the line holding the port
    AnsiString portText; // the request's port box text
};

// The dial request's decisions, in order: a number to dial; the port box's
// item (a fixed one, else a line of the sources); no control character for
// the modem or a line; the modem's port not held by a line. Then the line to
// dial is returned: for a fixed item a DialerLine that dials through a
// TDialer on ports and telephony, its boxes through boxes (all three must
// outlive it). Nothing is dialled here.
DialRequestResult RunDialRequest(
    const DialRequest& request, IMessageBoxes& boxes, ISerialPortOpener& ports, ITelephony& telephony);

// True for the outcomes refused before anything was dialled.
bool DialRefused(DialOutcome outcome);

// The message for a refused request (UTF-8), empty for the other outcomes.
std::string DialRefusalText(const DialRequestResult& result);

// Shown instead of dialling a number that holds a control character.
inline constexpr const char* NumberWithControlCharacterMessage
    = "The number holds a control character (such as a line break) and cannot be dialled";

} // namespace tellaro

#pragma once

#include "core/AnsiString.h"
#include "dialer/CallProgress.h"

namespace tellaro {

// Who says that a call on a line was answered and is over, and what a call
// never answered is.
enum class LineTiming
{
    // The line reports the call's progress (a mobile modem through
    // ModemManager, a SIP account through baresip): the count runs from the
    // answer to the end, measured on the steady clock, and a call never
    // answered costs nothing.
    Reported,
    // The user does, with Start Timer and Stop Timer & Return: the desktop's
    // phone app holds the call. A call never started was not counted, and
    // costs nothing.
    ByUser,
    // The user does, and the call window is the user's own stopwatch: the
    // modem on a COM port (the pick-up box's OK starts the count; after a
    // failed dial, Start Timer does). Whatever it counts is priced and logged,
    // nothing at the minimum charge.
    UserStopwatch,
};

// A line that places calls and reports their progress. One call at a time.
//
// Every operation returns at once (the COM modem's dial once the user has
// answered its pick-up box): the work goes on asynchronously and its outcome
// reaches progress through its events, on the window's thread, possibly from
// inside Dial or HangUp. A line bounds every wait on its peer: a peer that
// does not answer in time ends the call (NotPlaced before the call started,
// NetworkError after) with a message.
class ICallLine
{
public:
    virtual ~ICallLine() = default;

    // Starts a call to number (Windows-1252, the carrier prefix already in
    // front when the carrier box is set). progress must outlive the call: the
    // line reports to it until Ended, and never after.
    virtual void Dial(const AnsiString& number, CallProgress& progress) = 0;

    // Hangs up the call when it is still up or still being placed; the line
    // then reports Ended(HungUpHere) (at once when there is nothing to hang
    // up). No effect after Ended.
    virtual void HangUp() = 0;

    virtual LineTiming Timing() const { return LineTiming::Reported; }

    // The dialer component's result word of the last Dial ("OK",
    // "COMOPENERROR", "TapiConnected"...), which CallData.DialResult keeps;
    // empty on a line that reports its progress.
    virtual AnsiString DialResultWord() const { return {}; }
};

} // namespace tellaro

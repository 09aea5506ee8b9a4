#pragma once

#include "core/AnsiString.h"
#include "dialer/CallProgress.h"

namespace tellaro {

// A line that places calls and reports their progress (a mobile modem through
// ModemManager, a SIP account through baresip). One call at a time.
//
// Every operation returns at once: the work goes on asynchronously and its
// outcome reaches progress through its events, on the window's thread. A line
// bounds every wait on its peer: a peer that does not answer in time ends the
// call (NotPlaced before the call started, NetworkError after) with a message.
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
};

} // namespace tellaro

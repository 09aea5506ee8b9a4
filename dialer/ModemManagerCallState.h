#pragma once

#include "dialer/CallProgress.h"

#include <string_view>

namespace tellaro {

// Hands a call's state as ModemManager reports it (the Call interface's
// State property or its StateChanged signal: MMCallState and
// MMCallStateReason as integers) to the call's progress. Dialing, ringing
// out and active are the progress's Dialling, Ringing and Answered; held,
// waiting and states of incoming calls leave it as it is. Terminated ends
// it: refused-or-busy before the answer is Busy, an error or failed audio
// is NetworkError, a transfer or deflection before the answer is Rejected,
// and any other end is HungUpThere after the answer. ModemManager learns
// most ends from the modem's call list or its bare result codes and gives
// no reason then: before the answer such an end is NoAnswer when the far end
// was ringing (with RangUnansweredMessage: a far end that turned the ringing
// call down reads the same) and Busy when it never rang (the network refused
// the call while setting it up, as it does for a busy line). Terminated
// before dialling is left to the answer to Call.Start, which says why.
void ReportMobileCallState(CallProgress& progress, int state, int reason);

// How a call ended whose Call.Start failed with this D-Bus error name:
// ModemManager's connection errors (busy, no answer, no carrier, no dial
// tone) name the outcome; None for any other error, which means the call was
// refused (the caller shows ModemManager's message).
CallEnd MobileCallEndOfStartError(std::string_view errorName);

} // namespace tellaro

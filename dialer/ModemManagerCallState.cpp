#include "dialer/ModemManagerCallState.h"

#include "dialer/ModemManagerMessages.h"
#include "dialer/ModemManagerTypes.h"

namespace tellaro {

void ReportMobileCallState(CallProgress& progress, int state, int reason)
{
    switch (static_cast<MmCallState>(state)) {
    case MmCallState::Dialing:
        progress.Dialling();
        return;
    case MmCallState::RingingOut:
        progress.Ringing();
        return;
    case MmCallState::Active:
        progress.Answered();
        return;
    case MmCallState::Terminated:
        break;
    case MmCallState::Unknown:
    case MmCallState::RingingIn:
    case MmCallState::Held:
    case MmCallState::Waiting:
    default:
        return;
    }
    // Ended before it was dialled: ModemManager refused the call, and its
    // answer to Call.Start says why.
    if (!progress.WasPlaced())
        return;
    const bool answered = progress.WasAnswered();
    switch (static_cast<MmCallStateReason>(reason)) {
    case MmCallStateReason::RefusedOrBusy:
        progress.Ended(answered ? CallEnd::HungUpThere : CallEnd::Busy);
        return;
    case MmCallStateReason::Error:
    case MmCallStateReason::AudioSetupFailed:
        progress.Ended(CallEnd::NetworkError);
        return;
    case MmCallStateReason::Transferred:
    case MmCallStateReason::Deflected:
        progress.Ended(answered ? CallEnd::HungUpThere : CallEnd::Rejected);
        return;
    default:
        // No reason given: ModemManager saw the call leave the modem's call
        // list, or the modem's NO CARRIER, BUSY or NO ANSWER, and reports
        // them all alike. Before the answer, a call the far end never rang
        // for was refused while it was set up, which is what a busy line
        // does; one that rang was not answered, or was turned down while it
        // rang, which reads the same here: the message says so.
        if (answered)
            progress.Ended(CallEnd::HungUpThere);
        else if (progress.State() == CallState::Ringing)
            progress.Ended(CallEnd::NoAnswer, RangUnansweredMessage());
        else
            progress.Ended(CallEnd::Busy);
        return;
    }
}

CallEnd MobileCallEndOfStartError(std::string_view errorName)
{
    constexpr std::string_view prefix = "org.freedesktop.ModemManager1.Error.Connection.";
    if (errorName.substr(0, prefix.size()) != prefix)
        return CallEnd::None;
    const std::string_view what = errorName.substr(prefix.size());
    if (what == "Busy")
        return CallEnd::Busy;
    if (what == "NoAnswer")
        return CallEnd::NoAnswer;
    if (what == "NoCarrier")
        return CallEnd::Rejected;
    if (what == "NoDialtone")
        return CallEnd::NetworkError;
    return CallEnd::None;
}

} // namespace tellaro

#pragma once

#include "core/AnsiString.h"
#include "dialer/CallProgress.h"

#include <string_view>

namespace tellaro {

// The course of one call through ModemManager from the moment its Call
// object exists: what the line sent (Call.Start) and what came back (the
// answer to Start, the Call's StateChanged signals and its State property),
// told to the call's progress. Qt-free; the line hands the bus's values over
// as they come.
//
// - Started: Call.Start went out. The call is placed (Dialling) at once, so
//   the call window, with its Stop, shows while ModemManager is still on the
//   dial (a modem may answer Start only once the far end does).
// - The call's states drive the progress as ReportMobileCallState says.
// - An end that comes while Start is unanswered waits for that answer, which
//   ModemManager sends straight after it and which names the modem's own
//   result when it had one (busy, no answer, no carrier: the reason of the
//   end says only "refused or busy" for all three), or says that
//   ModemManager refused the call.
// - A failed Start ends the call: with the outcome its error names, or as
//   not placed with ModemManager's message.
class MobileCallCourse
{
public:
    // lineName names the modem in messages.
    MobileCallCourse(CallProgress& progress, AnsiString lineName);

    void Started();
    void StateChanged(int state, int reason);
    // errorName empty: Start succeeded. limitSeconds: Start's time limit, for
    // a time-out's message.
    void StartAnswered(std::string_view errorName, std::string_view errorMessage, int limitSeconds);

    bool StartUnanswered() const
    {
        return m_stage == Stage::Starting || m_stage == Stage::EndedWhileStarting;
    }

private:
    enum class Stage
    {
        Created, // Start not sent yet
        Starting, // Start sent, unanswered
        EndedWhileStarting, // the call ended before Start was answered: the answer decides how
        Started, // Start answered: the states alone drive the progress
    };

    CallProgress& m_progress;
    AnsiString m_lineName;
    Stage m_stage = Stage::Created;
    int m_endReason = 0; // EndedWhileStarting: the reason the end came with
};

} // namespace tellaro

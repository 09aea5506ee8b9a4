/*
 * Joins two streams of news about one call, the answer to Start and the state changes, into a
 * single account on CallProgress, whichever comes first. Started opens the course; from then on
 * states pass straight through, except an end that overtakes the answer, which is held with its
 * reason until StartAnswered settles it.
 */
#include "dialer/MobileCallCourse.h"

#include "dialer/ModemManagerCallState.h"
#include "dialer/ModemManagerMessages.h"
#include "dialer/ModemManagerTypes.h"

#include <utility>

namespace tellaro {

MobileCallCourse::MobileCallCourse(CallProgress& progress, AnsiString lineName)
    : m_progress(progress)
    , m_lineName(std::move(lineName))
{ }

void MobileCallCourse::Started()
{
    // A repeated call changes nothing, so Dialling is reported once.
    if (m_stage != Stage::Created)
        return;
    m_stage = Stage::Starting;
    m_progress.Dialling();
}

void MobileCallCourse::StateChanged(int state, int reason)
{
    if (state == static_cast<int>(MmCallState::Terminated) && m_stage == Stage::Starting) {
        m_stage = Stage::EndedWhileStarting;
        m_endReason = reason;
        return;
    }
    if (m_stage == Stage::EndedWhileStarting)
        return; // ended already; only Start's answer is awaited
    ReportMobileCallState(m_progress, state, reason);
}

void MobileCallCourse::StartAnswered(
    std::string_view errorName, std::string_view errorMessage, int limitSeconds)
{
    // Drops an answer that comes before Started, and a second one after the first.
    if (!StartUnanswered())
        return;
    // Read before the stage is overwritten on the next line.
    const bool endedFirst = m_stage == Stage::EndedWhileStarting;
    m_stage = Stage::Started;
    const bool timedOut = IsNoReplyError(errorName);
    // A time-out with no end held back is not covered here: it goes on below as a failed Start.
    if (errorName.empty() || (timedOut && endedFirst)) {
        // Started (or no word on it after the end): the states tell.
        if (endedFirst)
            ReportMobileCallState(m_progress, static_cast<int>(MmCallState::Terminated), m_endReason);
        return;
    }
    if (const CallEnd end = MobileCallEndOfStartError(errorName); end != CallEnd::None) {
        // The network's answer to the dial, as the modem gave it.
        m_progress.Ended(end);
        return;
    }
    m_progress.NotPlaced(ModemManagerFailureMessage(
        errorName, errorMessage, m_lineName, ModemManagerRequest::Call, limitSeconds));
}

} // namespace tellaro

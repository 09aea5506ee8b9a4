#pragma once

#include "core/AnsiString.h"
#include "dialer/CallProgress.h"
#include "dialer/ICallLine.h"

#include <functional>
#include <string>

namespace tellaro {

// One call on a line that reports its progress, and what the windows do at
// each of its steps: the rules of such a call, apart from any window. The
// network, not the user, starts and stops the count; a call that was never
// answered costs nothing and is not logged.
//
// The object must outlive the call (until Over()): the line reports to its
// progress until then.
class LineCall
{
public:
    enum class Step
    {
        // The line started the call: the call window takes over from the
        // main window, not counting, its Start Timer button off.
        ShowCallWindow,
        // The far end answered: the count starts (at one second, as Start
        // Timer does). Comes after ShowCallWindow.
        StartCount,
        // The answered call ended, by either side or with the line: the count
        // stops and the call is priced and logged as Stop Timer & Return
        // does, then the main window comes back.
        Finish,
        // The call ended without an answer, or was not placed at all: nothing
        // is logged; the main window is shown (the call window hidden) and,
        // unless EndText() is empty, says how it ended.
        Return,
    };
    using StepHandler = std::function<void(Step)>;

    // handler is called for each step, on the thread the line reports on.
    LineCall(ICallLine& line, StepHandler handler);
    LineCall(const LineCall&) = delete;
    LineCall& operator=(const LineCall&) = delete;

    // Starts the call on the line.
    void Dial(const AnsiString& number);
    // The user ends the call (Stop Timer & Return, the call window's close
    // box): the line hangs up, and its Ended(HungUpHere) brings Finish (when
    // answered) or a quiet Return.
    void HangUp();
    // The program ends during the call: no more steps; the line hangs up.
    void Abandon();

    // True once the call ended (no more events come from the line).
    bool Over() const { return m_progress.State() == CallState::Ended; }
    bool Answered() const { return m_progress.WasAnswered(); }
    const CallProgress& Progress() const { return m_progress; }

    // How an unanswered call ended, for the user (UTF-8): the line's own
    // message when it gave one, else CallEndText ("Busy", "No answer"...);
    // empty when this side hung up.
    std::string EndText() const;

private:
    void Follow(const CallProgress& progress);
    void Take(Step step);

    ICallLine& m_line;
    StepHandler m_handler;
    CallProgress m_progress;
    bool m_callWindowShown = false;
};

} // namespace tellaro

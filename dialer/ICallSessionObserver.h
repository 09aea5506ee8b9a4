#pragma once

#include "core/CallRecord.h"
#include "dialer/CallView.h"

namespace tellaro {

// Who follows a CallSession: the windows, which show what it says, and later
// whatever keeps a journal of calls. Called on the thread the session runs
// on, while the session handles an event: an observer shows and records, and
// gives the session no event of its own from inside these calls.
class ICallSessionObserver
{
public:
    virtual ~ICallSessionObserver() = default;

    // What the windows show has changed (or may have): view is all of it.
    virtual void ShowCall(const CallView& view) = 0;

    // A call ended (see CallRecord for which ones).
    virtual void CallEnded(const CallRecord& record) { (void)record; }
};

} // namespace tellaro

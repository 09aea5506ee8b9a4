#pragma once

#include "core/CallJournal.h"
#include "core/MessageBoxes.h"
#include "dialer/ICallSessionObserver.h"

#include <string>

namespace tellaro {

// Keeps the journal "calls.csv" of a program folder: every call a
// CallSession ends (CallEnded) is added to it as it ends, after the call's
// line of "Log.txt" was written (the session writes the log first, so a
// journal that cannot be written never keeps a call from the log).
//
// A record that cannot be written is kept and goes with the next call's
// (CallJournal); its failure is told once, in the general error box, with the
// message naming the journal, and ends nothing else: the session goes on, and
// the observers after this one still hear of the call.
class CallJournalObserver : public ICallSessionObserver
{
public:
    // programFolder ends with a separator.
    CallJournalObserver(std::string programFolder, IMessageBoxes& boxes);

    // The journal's path.
    const std::string& Path() const { return m_path; }
    // The journal, with the records not written yet.
    const CallJournal& Journal() const { return m_journal; }

    // ICallSessionObserver
    void ShowCall(const CallView& view) override { (void)view; }
    void CallEnded(const CallRecord& record) override;

private:
    std::string m_path;
    IMessageBoxes& m_boxes;
    CallJournal m_journal;
};

} // namespace tellaro

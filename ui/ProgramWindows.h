#pragma once

#include "dialer/CallSession.h"
#include "ui/MainForm.h"
#include "ui/ResponseForm.h"

#include <string>

namespace tellaro::ui {

// The program's two windows and the owner of their calls, made and wired in
// the one place: the main window and the call window on the same services,
// both showing what the call's session says (the call window first, so that
// it shows before the main window hides and hides before it comes back). The
// windows do not know each other. The program, its tests, its benchmarks and
// its screenshots all make their windows here.
//
// Both windows live as long as this object (the session goes first, a call
// still going hung up unlogged, then the call window). Quitting when the
// main window closes is the caller's choice.
class ProgramWindows
{
public:
    // Makes both windows, not yet shown; the port box lists the lines of
    // services.lineSources. The services must outlive them.
    explicit ProgramWindows(const TMainForm::Services& services);

    // The main window's start-up sequence (FormCreate), then the main window
    // shown. False, with nothing shown, when start-up found no phone book
    // and asked the program to end.
    bool Start();

    // A tel: or callto: link the desktop opened with Tellaro: the phone-book
    // entry with its number (separators ignored, with or without the
    // carrier prefix) becomes the current record, or, with none, a new
    // unposted record holding the number is shown, which Dial dials and
    // Cancel drops; an open edit is posted first (an unchanged new record is
    // dropped). The main window comes to the front. Nothing is dialled. A
    // link that cannot be called, or one that comes during a call or while a
    // box waits for an answer, is answered with a message and changes
    // nothing.
    void ShowLink(const std::string& link);

    // Said when a link comes during a call or while a box is open.
    static constexpr const char* LinkWhileBusyMessage
        = "Finish the call or answer the open box first, then open the link again";

    TMainForm& Main() { return m_main; }
    TResponseForm& Response() { return m_response; }
    CallSession& Session() { return m_session; }

private:
    IMessageBoxes& m_boxes;
    TCallData& m_data;
    TMainForm m_main;
    TResponseForm m_response;
    CallSession m_session;
};

} // namespace tellaro::ui

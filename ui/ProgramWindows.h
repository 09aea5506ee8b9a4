#pragma once

#include "ui/MainForm.h"
#include "ui/ResponseForm.h"

namespace tellaro::ui {

// The program's two windows, made and wired in the one place: the main
// window and the call window on the same services, each knowing the other,
// so that a dial hands over to the call window and the end of a call hands
// back. The program, its tests, its benchmarks and its screenshots all make
// their windows here.
//
// Both windows live as long as this object (the call window goes first).
// Quitting when the main window closes is the caller's choice.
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

    TMainForm& Main() { return m_main; }
    TResponseForm& Response() { return m_response; }

private:
    TMainForm m_main;
    TResponseForm m_response;
};

} // namespace tellaro::ui

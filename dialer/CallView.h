#pragma once

#include "core/AnsiString.h"

#include <cstdint>
#include <string>

namespace tellaro {

// What the two windows show of the call, as the call's owner (CallSession)
// says: the windows only show it.
struct CallView
{
    // The call window is shown and the main window hidden (false: the other
    // way round).
    bool callWindow = false;
    // The main window's status bar (Windows-1252): "Dialing... " and the
    // number during a call, empty otherwise.
    AnsiString status;
    // The main window's Dial button: off while a line places a call.
    bool dialEnabled = true;
    // The call window's Start Timer button.
    bool startEnabled = true;
    // The count runs: its timer ticks every second (CallSession::Tick).
    bool counting = false;
    // The count the call window shows (CallData's Hrs, Mins and Secs).
    std::int32_t hrs = 0;
    std::int32_t mins = 0;
    std::int32_t secs = 0;
    // The call window's caption (UTF-8): "Response", or on a line that
    // reports its progress who is called and how the call stands
    // ("Alice (555) - Ringing").
    std::string caption = "Response";
    // How the call stands, for screen readers ("Ringing", "Connected",
    // "Ended: Busy"...); empty where the caption says nothing of the call.
    std::string state;

    bool operator==(const CallView&) const = default;
};

} // namespace tellaro

#pragma once

#include "support/ProgramWindowsFixture.h"
#include "support/PseudoModem.h"

#include <QPushButton>

namespace tellaro::test {

// Dialling from the main window: ProgramWindowsFixture with a pseudo-terminal
// standing in for the modem, linked as "COM3" in the program folder from
// the start. The test writes the rest of the folder (a settings file naming
// "COM3", the rates, the book) and calls Start().
class ModemDialFixture : public ProgramWindowsFixture
{
protected:
    ModemDialFixture() { modem.LinkAs(folder.File("COM3")); }

    // The user presses Dial.
    void Dial() { Main<QPushButton>("Dial")->click(); }
    // True when the call window has taken over from the main window.
    bool Switched() const { return response->isVisible() && !main->isVisible(); }
    // The call window's close box, as the user closes it after a failed
    // dial: the call (nothing counted) is finished and the main window comes
    // back.
    void BackToMain() { response->close(); }

    PseudoModem modem;
};

} // namespace tellaro::test

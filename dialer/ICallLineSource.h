#pragma once

#include "core/AnsiString.h"
#include "dialer/ICallLine.h"

#include <functional>
#include <string>
#include <vector>

namespace tellaro {

// A set of lines that place calls and report their progress, each an item of
// the port box after "Phone app": the SIP account through baresip, the mobile
// modems ModemManager manages. Lines may come and go while the program runs.
// Everything is called on the window's thread and returns at once.
class ICallLineSource
{
public:
    virtual ~ICallLineSource() = default;

    // The port-box texts of the lines there are now, in the order to list
    // them (Windows-1252, as "settings.dat" keeps the chosen one).
    virtual std::vector<AnsiString> LineNames() const = 0;

    // The line whose port-box text is exactly name; nullptr when this source
    // has no such line now. The line stays valid while a call on it is up,
    // even when it leaves LineNames (it then ends the call as LineGone).
    virtual ICallLine* FindLine(const AnsiString& name) = 0;

    // Called (on the window's thread) whenever LineNames changes.
    virtual void SetChangedHandler(std::function<void()> changed) = 0;

    // The port-box text of the line that owns the serial device at
    // devicePath (its real path, links resolved), when this source knows
    // one: a serial port another program drives must not be written to.
    // Empty when none does.
    virtual AnsiString LineHoldingDevice(const std::string& devicePath) const
    {
        (void)devicePath;
        return {};
    }
};

} // namespace tellaro

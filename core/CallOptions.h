#pragma once

#include "core/AnsiString.h"

namespace tellaro {

// The call options of the main window as the settings and the rate choice see
// them: the carrier box with its caption, the port box, and the weekend and
// mobile boxes. The main window implements it; tests supply a fake.
class ICallOptions
{
public:
    virtual ~ICallOptions() = default;

    // The carrier box (NTLcheck). When a call of SetCarrierChecked changes the
    // box's state, the window runs NTLcheckClick, which reloads the rates of
    // the carrier now chosen; setting the state the box already has does nothing.
    virtual bool CarrierChecked() const = 0;
    virtual void SetCarrierChecked(bool checked) = 0;

    // The carrier box's caption, the carrier's name: Windows-1252 bytes with
    // its ampersands as stored (the window shows "&&" as one ampersand and
    // "&x" as an underlined x).
    virtual AnsiString CarrierCaption() const = 0;
    virtual void SetCarrierCaption(const AnsiString& caption) = 0;

    // The port box's text (MyComPortCb), any text the user typed. Windows-1252.
    virtual AnsiString PortText() const = 0;
    virtual void SetPortText(const AnsiString& text) = 0;

    virtual bool WeekendChecked() const = 0;
    virtual bool MobileChecked() const = 0;
};

} // namespace tellaro

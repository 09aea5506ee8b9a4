#pragma once

#include "core/CallOptions.h"

#include <functional>
#include <string>
#include <vector>

namespace tellaro::test {

// The main window's call options without a window. It keeps the state of the
// boxes, records every change made through it in `events` (a handler test can
// add its own entries, a message box for example, to check the order of what
// the user sees), and behaves like the window's carrier box: only a change of
// state counts as a click and runs `onCarrierClick` (where a test reloads the
// rates as NTLcheckClick does).
class FakeCallOptions : public ICallOptions
{
public:
    bool CarrierChecked() const override { return carrierChecked; }
    void SetCarrierChecked(bool checked) override
    {
        events.push_back(std::string("SetCarrierChecked(") + (checked ? "true" : "false") + ")");
        if (checked == carrierChecked)
            return;
        carrierChecked = checked;
        if (onCarrierClick)
            onCarrierClick();
    }

    AnsiString CarrierCaption() const override { return carrierCaption; }
    void SetCarrierCaption(const AnsiString& caption) override
    {
        events.push_back("SetCarrierCaption(" + caption + ")");
        carrierCaption = caption;
    }

    AnsiString PortText() const override { return portText; }
    void SetPortText(const AnsiString& text) override
    {
        events.push_back("SetPortText(" + text + ")");
        portText = text;
    }

    bool WeekendChecked() const override { return weekendChecked; }
    bool MobileChecked() const override { return mobileChecked; }

    // The window's values at design time.
    bool carrierChecked = true;
    AnsiString carrierCaption = "NTL";
    AnsiString portText = "COM3";
    bool weekendChecked = false;
    bool mobileChecked = false;

    std::vector<std::string> events;
    std::function<void()> onCarrierClick;
};

} // namespace tellaro::test

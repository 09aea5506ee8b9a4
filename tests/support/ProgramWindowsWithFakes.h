#pragma once

#include "core/CallData.h"
#include "core/RegionalSettings.h"
#include "support/FakeClock.h"
#include "support/FakeMessageBoxes.h"
#include "support/FakeTelUriHandler.h"
#include "support/FakeTimeZone.h"
#include "ui/ProgramWindows.h"

#include <memory>
#include <string>
#include <vector>

namespace tellaro::test {

// The program's two windows on a program folder, made and wired by
// ui::ProgramWindows as the program makes them, on fake services: boxes
// that record what is shown and answer from a script (FakeMessageBoxes), a
// clock the caller sets (FakeClock: a weekday afternoon at first), a desktop
// whose phone app records the tel: URIs it is handed (FakeTelUriHandler),
// Central European time rules for the tariffs (FakeTimeZone), the
// default regional settings and call data of their own, and the sources of
// lines a test gives (lineSources, none at first). The window tests
// (ProgramWindowsFixture) and the benchmarks use it.
//
// `main` and `response` point at the windows while they exist (nullptr
// before Create and after Destroy). The services outlive the windows.
class ProgramWindowsWithFakes
{
public:
    ProgramWindowsWithFakes() = default;
    explicit ProgramWindowsWithFakes(const std::string& folder) { Create(folder); }
    ~ProgramWindowsWithFakes() { Destroy(); }
    ProgramWindowsWithFakes(const ProgramWindowsWithFakes&) = delete;
    ProgramWindowsWithFakes& operator=(const ProgramWindowsWithFakes&) = delete;

    // Makes both windows on the folder (ending with a separator), in place of
    // any made before; nothing is shown yet.
    void Create(const std::string& folder)
    {
        Destroy();
        m_windows = std::make_unique<ui::ProgramWindows>(ui::TMainForm::Services {
            folder, &boxes, &clock, &regional, &data, &desktop, lineSources, &zone });
        main = &m_windows->Main();
        response = &m_windows->Response();
    }

    // The main window's start-up, as the program runs it (ProgramWindows::
    // Start): false when it asked the program to end.
    bool Start() { return m_windows->Start(); }

    // Both windows go, the call window first.
    void Destroy()
    {
        main = nullptr;
        response = nullptr;
        m_windows.reset();
    }

    // Both windows as one (links, the program's start-up); Create first.
    ui::ProgramWindows& Windows() { return *m_windows; }

    FakeMessageBoxes boxes;
    FakeClock clock;
    // Central European time, as the clock's UTC offset says at first.
    FakeTimeZone zone;
    FakeTelUriHandler desktop;
    RegionalSettings regional;
    TCallData data;
    // The port box's lines after "Phone app" (none unless a test adds a
    // source before Create).
    std::vector<ICallLineSource*> lineSources;
    ui::TMainForm* main = nullptr;
    ui::TResponseForm* response = nullptr;

private:
    std::unique_ptr<ui::ProgramWindows> m_windows;
};

} // namespace tellaro::test

#pragma once

#include "bench/FixedClock.h"
#include "bench/QuietBoxes.h"
#include "core/CallData.h"
#include "core/RegionalSettings.h"
#include "ui/MainForm.h"
#include "ui/ResponseForm.h"

#include <memory>
#include <string>

namespace tellaro::bench {

// The two windows of a program folder, wired as the program wires them, with
// boxes that answer at once and a fixed clock. The main window's start-up
// sequence is left to the benchmark, which may time it.
class BenchWindows
{
public:
    explicit BenchWindows(const std::string& folder)
    {
        main = std::make_unique<ui::TMainForm>(
            ui::TMainForm::Services { folder, &boxes, &clock, &regional, &data });
        response = std::make_unique<ui::TResponseForm>(
            ui::TResponseForm::Services { folder, &boxes, &regional, &data });
        main->SetResponseForm(response.get());
        response->SetMainForm(main.get());
    }

    QuietBoxes boxes;
    FixedClock clock;
    RegionalSettings regional;
    TCallData data;
    std::unique_ptr<ui::TMainForm> main;
    std::unique_ptr<ui::TResponseForm> response;
};

} // namespace tellaro::bench

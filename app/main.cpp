#include "core/CallData.h"
#include "core/Clock.h"
#include "core/ProgramFolder.h"
#include "ui/Application.h"
#include "ui/BaresipLineSource.h"
#include "ui/DesktopTelephony.h"
#include "ui/FontConfigWarmUp.h"
#include "ui/ProgramWindows.h"
#include "ui/QtMessageBoxes.h"
#include "ui/RegionalSettingsReader.h"
#ifdef TELLARO_HAVE_MODEMMANAGER
#include "ui/ModemManagerLineSource.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tellaro;

int main(int argc, char** argv)
{
#if defined(__linux__)
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs(
            "Tellaro needs a desktop to show its window on, and none was found (DISPLAY is not set).\n",
            stderr);
        return 1;
    }
#endif
    // While the application connects to the display, the fonts'
    // configuration is read beside it.
    ui::FontConfigWarmUp fonts;
    ui::QtMessageBoxes boxes;
    ui::TApplication app(argc, argv, boxes);
    fonts.Finish();
    app.setQuitOnLastWindowClosed(false);

    RegionalSettings regional = ui::ReadRegionalSettings(QLocale::system());
    SystemClock clock;
    ui::DesktopTelephony desktop;
    // The lines after "Phone app" in the port box. They outlive the windows;
    // none opens anything before a call is dialled on it, and ModemManager is
    // asked once the window is up.
    ui::BaresipLineSource baresip;
    std::vector<ICallLineSource*> lineSources { &baresip };
#ifdef TELLARO_HAVE_MODEMMANAGER
    ui::ModemManagerLineSource modemManager;
    lineSources.push_back(&modemManager);
#endif
    ui::ProgramWindows windows(
        { ProgramFolder(), &boxes, &clock, &regional, &CallData, &desktop, lineSources });
    if (!windows.Start())
        return 0;

    QObject::connect(&windows.Main(), &ui::TMainForm::Closed, &app, &QApplication::quit);
    return app.exec();
}

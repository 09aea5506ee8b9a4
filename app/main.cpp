#include "core/CallData.h"
#include "core/ProgramFolder.h"
#include "core/SystemClock.h"
#include "ui/Application.h"
#include "ui/DesktopTelephony.h"
#include "ui/FontConfigWarmUp.h"
#include "ui/ProgramWindows.h"
#include "ui/QtMessageBoxes.h"
#include "ui/RegionalSettingsReader.h"

#include <cstdio>
#include <cstdlib>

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
    ui::ProgramWindows windows({ ProgramFolder(), &boxes, &clock, &regional, &CallData, &desktop });
    if (!windows.Start())
        return 0;

    QObject::connect(&windows.Main(), &ui::TMainForm::Closed, &app, &QApplication::quit);
    return app.exec();
}

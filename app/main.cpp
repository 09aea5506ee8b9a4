#include "core/CallData.h"
#include "core/Clock.h"
#include "core/ProgramFolder.h"
#include "ui/Application.h"
#include "ui/FontConfigWarmUp.h"
#include "ui/MainForm.h"
#include "ui/QtMessageBoxes.h"
#include "ui/RegionalSettingsReader.h"
#include "ui/ResponseForm.h"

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
    const std::string folder = ProgramFolder();

    ui::TMainForm mainForm({ folder, &boxes, &clock, &regional, &CallData });
    mainForm.FormCreate();
    ui::TResponseForm responseForm({ folder, &boxes, &regional, &CallData });
    mainForm.SetResponseForm(&responseForm);
    responseForm.SetMainForm(&mainForm);
    if (mainForm.TerminateRequested())
        return 0;

    QObject::connect(&mainForm, &ui::TMainForm::Closed, &app, &QApplication::quit);
    mainForm.show();
    return app.exec();
}

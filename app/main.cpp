#include "core/CallData.h"
#include "core/ProgramFolder.h"
#include "core/SystemClock.h"
#include "core/SystemTimeZone.h"
#include "dialer/CommandLine.h"
#include "dialer/ParentConsole.h"
#include "dialer/PhoneLink.h"
#include "ipc/BaresipLineSource.h"
#include "ipc/DesktopTelephony.h"
#include "ipc/LineCheckRun.h"
#include "ui/Application.h"
#include "ui/FontConfigWarmUp.h"
#include "ui/ProgramWindows.h"
#include "ui/QtMessageBoxes.h"
#include "ui/RegionalSettingsReader.h"
#ifdef TELLARO_HAVE_MODEMMANAGER
#include "ipc/ModemManagerLineSource.h"
#endif
#include "ipc/RunningCopy.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tellaro;

int main(int argc, char** argv)
{
    // The commands print and end before anything of the desktop is touched.
    const CommandLine command = ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (command.command != ProgramCommand::Start)
        UseParentConsole();
    switch (command.command) {
    case ProgramCommand::Help:
        return PrintOut(UsageText()) ? 0 : 1;
    case ProgramCommand::Version:
        return PrintOut(VersionText()) ? 0 : 1;
    case ProgramCommand::CheckLines:
        return ipc::RunLineCheck(argc, argv);
    case ProgramCommand::UsageError:
        std::fputs(UsageErrorText(command).c_str(), stderr);
        return UsageErrorStatus;
    case ProgramCommand::Start:
        break;
    }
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

    // Started with a phone link (the desktop's "tellaro %u"): the copy that
    // already runs on this program folder takes it, and this one ends. A
    // plain start always starts another copy.
    const std::string folder = ProgramFolder();
    const QString channel = ipc::RunningCopy::ChannelName(folder);
    QString link = app.arguments().value(1);
    if (!link.isEmpty()) {
        const PhoneLinkReading reading = ReadPhoneLink(link.toStdString());
        if (reading.problem != PhoneLinkProblem::None) {
            boxes.ShowMessage(PhoneLinkProblemText(reading.problem, link.toStdString()));
            if (ipc::RunningCopy::Listening(channel))
                return 0;
            link.clear();
        } else if (ipc::RunningCopy::HandOver(channel, link)) {
            return 0;
        }
    }

    RegionalSettings regional = ui::ReadSystemRegionalSettings();
    SystemClock clock;
    // The one time zone calls are priced in: the tariffs' hours are the
    // local wall clock's.
    SystemTimeZone zone;
    ipc::DesktopTelephony desktop;
    // The lines after "Phone app" in the port box. They outlive the windows;
    // none opens anything before a call is dialled on it, and ModemManager is
    // asked once the window is up.
    ipc::BaresipLineSource baresip;
    std::vector<ICallLineSource*> lineSources { &baresip };
#ifdef TELLARO_HAVE_MODEMMANAGER
    ipc::ModemManagerLineSource modemManager;
    lineSources.push_back(&modemManager);
#endif
    ui::ProgramWindows windows(
        { folder, &boxes, &clock, &regional, &CallData, &desktop, lineSources, &zone });
    if (!windows.Start())
        return 0;

    ipc::RunningCopy copy;
    copy.Listen(channel);
    QObject::connect(
        &copy, &ipc::RunningCopy::LinkReceived, &app,
        [&windows](const QString& received) { windows.ShowLink(received.toStdString()); },
        Qt::QueuedConnection);
    if (!link.isEmpty())
        windows.ShowLink(link.toStdString());

    QObject::connect(&windows.Main(), &ui::TMainForm::Closed, &app, &QApplication::quit);
    return app.exec();
}

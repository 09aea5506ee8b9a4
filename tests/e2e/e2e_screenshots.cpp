// Takes the screenshots shown in the README: the main window as it first
// starts from the program folder the install lays out (the starter phone
// book, tariffs and settings of data/), the call window counting, the
// pick-up box, and the history window over a year of calls (its calls and
// its month view), named main-window<SUFFIX>.png and so on. Run by
// docs/screenshots.sh under Xvfb, at the normal desktop font, a larger one
// and a device-pixel scale.
#include "core/CallData.h"
#include "core/CallJournal.h"
#include "core/JournalFormat.h"
#include "core/LocalTime.h"
#include "core/SystemClock.h"
#include "db/PhoneBookExchange.h"
#include "db/PhoneBookTable.h"
#include "support/FakeCallLine.h"
#include "support/FakeMessageBoxes.h"
#include "ui/Application.h"
#include "ui/FormScale.h"
#include "ui/HistoryWindow.h"
#include "ui/ProgramWindows.h"
#include "ui/TypedMessageBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace tellaro;

namespace {

bool Save(QWidget* window, const QString& path)
{
    QApplication::processEvents();
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// A year of calls to the present, in the journal of `folder`: a few people
// called again and again on three lines, some calls not answered.
void WriteAYearOfCalls(const std::string& folder, const LocalDateTime& now)
{
    struct Person
    {
        const char* name;
        const char* number;
        int perMinute; // thousandths
    };
    const Person people[] = { { "Ann Smith", "0190 5678", 40 }, { "Bob Jones", "+44 20 7946 0958", 120 },
        { "Mum", "01632 960123", 20 }, { "Directory enquiries", "118500", 300 },
        { "Dr Patel's surgery", "020 7946 0000", 40 } };
    const char* const lines[] = { "COM3", "SIP (baresip)", "Phone app" };
    CallJournal journal;
    const std::int64_t end = LocalSeconds(now) - 3600;
    for (int i = 0; i < 160; ++i) {
        const Person& who = people[(i * 7 + i / 5) % 5];
        CallRecord call;
        call.start
            = LocalDateTimeOf(end - static_cast<std::int64_t>(159 - i) * 2 * 86400 - (i * 3571) % 40000);
        call.start.UtcOffsetMinutes = now.UtcOffsetMinutes;
        call.name = who.name;
        call.number = who.number;
        call.dialled = who.number;
        call.line = lines[i % 3];
        call.outcome = i % 9 == 4 ? CallOutcome::Busy
            : i % 11 == 6         ? CallOutcome::NoAnswer
                                  : CallOutcome::Answered;
        if (call.outcome == CallOutcome::Answered) {
            call.seconds = 20 + (i * 2203) % 1500;
            call.logged = true;
            call.cost = static_cast<double>((call.seconds + 59) / 60 * who.perMinute) / 1000;
        }
        journal.Append(folder + JournalFileName, call);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER [NAME-SUFFIX]\n", argv[0]);
        return 2;
    }
    // Boxes that nobody answers: the screenshots are taken without them.
    // An error is printed.
    test::FakeMessageBoxes boxes;
    boxes.onShow = [](const test::FakeMessageBoxes::Shown& box) {
        if (!box.typed && box.type == MsgDlgType::Error)
            std::fprintf(stderr, "error: %s\n", box.text.c_str());
    };
    ui::TApplication app(argc, argv, boxes);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString suffix = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(out);
    // What the windows are laid out for, so that the caller can tell the
    // desktop's font was taken.
    std::printf("font %s, %g points; window scale %g; device pixel ratio %g\n",
        qPrintable(QApplication::font().family()), QApplication::font().pointSizeF(),
        ui::FormScale::Current().Ratio(), app.devicePixelRatio());

    // The starter folder, as the install lays it out.
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    const QDir starter(QStringLiteral(TELLARO_SOURCE_DIR "/data"));
    for (const char* file : { "rates.dat", "rates2.dat", "settings.dat" })
        if (!QFile::copy(starter.filePath(QLatin1String(file)), dir.filePath(QLatin1String(file)))) {
            std::fprintf(stderr, "cannot copy the starter %s\n", file);
            return 1;
        }
    db::PhoneBookTable::Create(folder);
    db::ImportContacts(*db::PhoneBookTable::Open(folder),
        starter.filePath(QStringLiteral("starter-phonebook.csv")).toStdString());

    RegionalSettings regional;
    SystemClock clock;
    TCallData data;
    ui::ProgramWindows windows({ folder, &boxes, &clock, &regional, &data });
    if (!windows.Start()) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    bool ok = Save(&windows.Main(), out + QStringLiteral("/main-window") + suffix + QStringLiteral(".png"));

    // A call on the modem, the handset picked up: counted as a stopwatch.
    test::FakeCallLine modem;
    modem.timing = LineTiming::UserStopwatch;
    windows.Session().DialOnLine(modem);
    modem.Answered();
    for (int i = 0; i < 83; ++i)
        windows.Response().TimerTimer();
    ok = Save(&windows.Response(), out + QStringLiteral("/call-window") + suffix + QStringLiteral(".png"))
        && ok;
    windows.Session().ProgramEnds();

    ui::TypedMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
        QStringLiteral("Pick up phone and click OK"), mbOK);
    box.show();
    ok = Save(&box, out + QStringLiteral("/pick-up-box") + suffix + QStringLiteral(".png")) && ok;
    box.hide();

    // The history window over a year of calls: its calls, then its month
    // view with the current month's numbers.
    // (Without the call above, which the journal got when it was ended.)
    QFile::remove(QString::fromStdString(folder + JournalFileName));
    WriteAYearOfCalls(folder, clock.Now());
    windows.OpenHistory();
    ui::HistoryWindow& history = *windows.History();
    QElapsedTimer waited;
    waited.start();
    while (!history.Loaded() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ok = Save(&history, out + QStringLiteral("/history-window") + suffix + QStringLiteral(".png")) && ok;
    history.findChild<QTabWidget*>(QStringLiteral("Tabs"))->setCurrentIndex(1);
    ok = Save(&history, out + QStringLiteral("/history-months") + suffix + QStringLiteral(".png")) && ok;
    return ok ? 0 : 1;
}

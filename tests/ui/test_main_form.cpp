#include "support/ProgramWindowsFixture.h"

#include "core/Settings.h"
#include "support/ChildProcess.h"
#include "support/HeldWithoutSharing.h"

#include <filesystem>
#include <functional>
#include <vector>

#include <QFont>
#include <QStatusBar>
#include <QTimer>

using namespace tellaro;
using tellaro::test::ProgramWindowsFixture;

namespace {

class MainFormTest : public ProgramWindowsFixture
{
};

TEST_F(MainFormTest, WithoutBothTableFilesTheProgramEndsWithoutSavingSettings)
{
    struct Case
    {
        const char* what;
        bool db;
        bool px;
    };
    for (const Case& c : { Case { "no table files", false, false }, Case { "VQ.PX missing", true, false },
             Case { "VQ.DB missing", false, true } }) {
        SCOPED_TRACE(c.what);
        tellaro::test::TempFolder other;
        folder.~TempFolder();
        new (&folder) tellaro::test::TempFolder();
        if (c.db)
            folder.Write("VQ.DB", "x");
        if (c.px)
            folder.Write("VQ.PX", "x");
        boxes.shown.clear();
        Start();
        EXPECT_EQ(
            boxes.Texts(), std::vector<std::string> { "The Database is not found in the current folder" });
        EXPECT_TRUE(main->TerminateRequested());
        EXPECT_FALSE(main->isVisible());
        Destroy();
        EXPECT_FALSE(folder.Exists("settings.dat"));
    }
}

TEST_F(MainFormTest, StartUpShowsTimeAndDateAndKeepsTheDate)
{
    MakeBook();
    Start();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(main->TerminateRequested());
    EXPECT_EQ(Text("CurrentTimeLbl"), QStringLiteral("2:05:09 pm"));
    EXPECT_EQ(Text("CurrentDateLbl"), QStringLiteral("12/15/26"));
    EXPECT_EQ(data.StartDate, "12/15/26");
    const QRect date = Main<QLabel>("CurrentDateLbl")->geometry();
    EXPECT_EQ(date.x() + date.width(), 97) << "right edge stays at x = 97";

    // The clock follows the time and a change of the regional settings at
    // its next tick; the start-up date keeps its form.
    auto* timer = Main<QTimer>("CurrentTime");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    clock.now = { 2026, 12, 16, 0, 0, 59, 999 };
    main->CurrentTimeTimer();
    EXPECT_EQ(Text("CurrentTimeLbl"), QStringLiteral("12:00:59 am"));
    RegionalSettings day = regional;
    day.TwentyFourHourClock = true;
    day.HourLeadingZero = true;
    day.ShortDatePattern = "dd.MM.yyyy";
    main->SetRegionalSettings(day);
    main->CurrentTimeTimer();
    EXPECT_EQ(Text("CurrentTimeLbl"), QStringLiteral("00:00:59"));
    EXPECT_EQ(Text("CurrentDateLbl"), QStringLiteral("12/15/26"));
    EXPECT_EQ(data.StartDate, "12/15/26");
}

TEST_F(MainFormTest, ControlsHaveTheirPlacesFacesAndStartingValues)
{
    MakeBook();
    Start();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Tellaro"));
    struct Place
    {
        const char* name;
        QRect rect;
    };
    for (const Place& p : { Place { "NameLbl", { 8, 408, 41, 13 } },
             Place { "NumberLbl", { 8, 440, 52, 13 } }, Place { "Dial", { 8, 496, 697, 25 } },
             Place { "NTLcheck", { 8, 472, 209, 17 } }, Place { "DBName", { 72, 408, 633, 21 } },
             Place { "DBNumber", { 72, 440, 633, 21 } }, Place { "DBNavigator", { 104, 16, 500, 25 } },
             Place { "DBGrid", { 8, 48, 697, 353 } }, Place { "MyComPortCb", { 600, 472, 105, 21 } },
             Place { "MobileRb", { 368, 472, 97, 17 } }, Place { "WeekendRb", { 224, 472, 137, 17 } } }) {
        auto* control = Main<QWidget>(p.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), p.rect) << p.name;
    }
    // The clock keeps its place and takes the width of its text.
    const QRect clockPlace = Main<QLabel>("CurrentTimeLbl")->geometry();
    EXPECT_EQ(clockPlace.topLeft(), QPoint(608, 16));
    EXPECT_EQ(clockPlace.height(), 13);
    EXPECT_TRUE(Main<QPushButton>("Dial")->font().bold());
    EXPECT_EQ(Main<QPushButton>("Dial")->font().pixelSize(), 19);
    EXPECT_TRUE(Main<QCheckBox>("NTLcheck")->isChecked());
    EXPECT_FALSE(Main<QCheckBox>("WeekendRb")->isChecked());
    EXPECT_FALSE(Main<QCheckBox>("MobileRb")->isChecked());
    EXPECT_EQ(Main<QComboBox>("MyComPortCb")->currentText(), QStringLiteral("COM3"));
    const auto* ports = Main<QComboBox>("MyComPortCb");
    QStringList items;
    for (int i = 0; i < ports->count(); ++i)
        items << ports->itemText(i);
    EXPECT_EQ(items, QStringList({ "COM1", "COM2", "COM3", "COM4", "Phone app" }));
    EXPECT_TRUE(main->StatusText().isEmpty()) << "the status bar is empty while idle";

    // On resize the status bar stays along the bottom, the rest stays put.
    main->resize(900, 700);
    EXPECT_EQ(Main<QStatusBar>("StatusBar")->geometry().bottom(), 699);
    EXPECT_EQ(Main<QWidget>("Dial")->geometry(), QRect(8, 496, 697, 25));
}

TEST_F(MainFormTest, AnErrorInAHandlerIsShownAndTheProgramGoesOn)
{
    MakeBook();
    folder.Write("rates.dat", "abc\r\nabc\r\nabc\r\nabc\r\n5\r\n");
    folder.Write("settings.dat", "\r\nNTL\r\nF\r\nCOM3\r\n");
    Start();
    Main<QPushButton>("Dial")->click();
    EXPECT_EQ(boxes.errors, std::vector<std::string> { "'abc' is not a valid floating point value." });
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(response->isVisible());
    // The next event is handled as usual.
    Main<QPushButton>("Dial")->click();
    EXPECT_EQ(boxes.errors.size(), 2u);
}

// Captions whose text is known only at run time show all of it in their
// font, each keeping the edge it is aligned to, as far as their room goes:
// a long carrier name stops at the gap before the Weekend box (where the
// design-time box ends) and is cut there; a long date grows to the left, but
// not out of the window nor under the navigator bar.
TEST_F(MainFormTest, RunTimeCaptionsShowTheirWholeTextWithinTheirRoom)
{
    MakeBook();
    regional.TimeAMString = "a.m.";
    regional.TimePMString = "p.m.";
    regional.ShortDatePattern = "d MMMM yyyy";
    folder.Write("settings.dat", "\r\nWWWWWWWWWWWWWWWWWWWWWWWWWW\r\nT\r\nCOM3\r\n");
    clock.now = { 2026, 9, 30, 23, 59, 58, 0 };
    Start();
    ASSERT_TRUE(boxes.shown.empty());

    auto* time = Main<QLabel>("CurrentTimeLbl");
    EXPECT_EQ(time->text(), QStringLiteral("11:59:58 p.m."));
    EXPECT_GE(time->width(), time->fontMetrics().horizontalAdvance(time->text())) << "the whole text shows";
    EXPECT_GE(time->width(), time->sizeHint().width());
    EXPECT_EQ(time->x(), 608);

    auto* carrier = Main<QCheckBox>("NTLcheck");
    EXPECT_EQ(carrier->text(), QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWW"));
    EXPECT_EQ(carrier->geometry(), QRect(8, 472, 209, 17)) << "cut where the design-time box ends";
    EXPECT_LT(carrier->x() + carrier->width(), Main<QCheckBox>("WeekendRb")->x());

    auto* date = Main<QLabel>("CurrentDateLbl");
    EXPECT_EQ(date->text(), QStringLiteral("30 September 2026"));
    EXPECT_GE(date->x(), 0) << "inside the window";
    EXPECT_LE(date->x() + date->width(), Main<QWidget>("DBNavigator")->x());
    EXPECT_GE(date->x() + date->width(), 97) << "no further left than it must";

    // Short texts keep their places and show whole.
    main->SetCarrierCaption("NTL");
    EXPECT_EQ(carrier->x(), 8);
    EXPECT_LE(carrier->width(), 209);
    EXPECT_GE(carrier->width(), carrier->sizeHint().width());

    // The clock is fitted again at each tick, from its place, not its last width.
    clock.now = { 2026, 9, 30, 1, 0, 0, 0 };
    main->CurrentTimeTimer();
    EXPECT_EQ(time->x(), 608);
    EXPECT_LE(time->width(), time->fontMetrics().horizontalAdvance(QStringLiteral("11:59:58 p.m.")) + 4);
}

// Ticks that change digits only may keep the clock's width unmeasured: every
// tick must still leave it as wide as its text, also when its font changed
// between two ticks of the same digit shape.
TEST_F(MainFormTest, TheClockIsAsWideAsItsTextAfterEveryTick)
{
    MakeBook();
    Start();
    auto* time = Main<QLabel>("CurrentTimeLbl");
    struct Tick
    {
        LocalDateTime now;
        int pixelSize; // 0: the font as it is
    };
    for (const Tick& t :
        { Tick { { 2026, 12, 15, 9, 59, 58, 0 }, 0 }, Tick { { 2026, 12, 15, 9, 59, 59, 0 }, 0 },
            Tick { { 2026, 12, 15, 10, 0, 0, 0 }, 0 }, Tick { { 2026, 12, 15, 11, 11, 11, 0 }, 0 },
            Tick { { 2026, 12, 15, 10, 48, 27, 0 }, 0 }, Tick { { 2026, 12, 15, 10, 48, 28, 0 }, 30 },
            Tick { { 2026, 12, 15, 13, 0, 0, 0 }, 0 }, Tick { { 2026, 12, 15, 1, 0, 1, 0 }, 9 } }) {
        if (t.pixelSize > 0) {
            QFont font = time->font();
            font.setPixelSize(t.pixelSize);
            time->setFont(font);
        }
        clock.now = t.now;
        main->CurrentTimeTimer();
        SCOPED_TRACE(time->text().toStdString());
        EXPECT_EQ(time->x(), 608);
        EXPECT_EQ(time->width(), time->sizeHint().width());
    }
}

// An error in a handler that a step of the program runs (the carrier box's,
// when the settings change the box) ends that whole step: one message, and
// what the step would have done after it is not done.
TEST_F(MainFormTest, AnErrorInAHandlerRunByStartUpEndsStartUpOnce)
{
    MakeBook();
    folder.Write("rates.dat", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    folder.Write("rates2.dat", "10\r\n20\r\n30\r\n40\r\n50\r\n");
    folder.Write("settings.dat", "99\r\nOther\r\nF\r\nCOM1\r\n");
    // The carrier box is set at design time: clearing it loads "rates.dat",
    // which the user may not read.
    const auto check = [&] {
        Start();
        EXPECT_EQ(boxes.errors.size(), 1u) << "shown once";
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(data.CarrierPrefix, "99") << "applied before the box";
        EXPECT_EQ(Main<QComboBox>("MyComPortCb")->currentText(), QStringLiteral("COM3"))
            << "the port of the settings is not applied";
        EXPECT_EQ(Main<QCheckBox>("NTLcheck")->text(), QStringLiteral("NTL"))
            << "the caption of the settings is not applied";
        EXPECT_EQ(data.DayRate, "") << "no rates were loaded after the error";
        EXPECT_TRUE(main->isVisible());
    };
#ifdef _WIN32
    // Windows' own unreadable file: another program holds it.
    const test::HeldWithoutSharing held(folder.File("rates.dat"));
    check();
#else
    std::filesystem::permissions(folder.File("rates.dat"), std::filesystem::perms::none);
    const auto outcome = test::RunInChild(check, { .asNobody = true });
    std::filesystem::permissions(folder.File("rates.dat"), std::filesystem::perms::owner_all);
    if (outcome == test::ChildOutcome::CannotDropRoot)
        GTEST_SKIP() << "running as root and cannot become the user nobody: root reads any file";
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
#endif
}

TEST_F(MainFormTest, ATableThatCannotBeOpenedSkipsTheRestOfStartUp)
{
    folder.Write("VQ.DB", std::string(3000, '\x7f'));
    folder.Write("VQ.PX", std::string(10, '\0'));
    folder.Write("settings.dat", "99\r\nOther\r\nF\r\nCOM1\r\n");
    folder.Write("rates2.dat", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    Start();
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_FALSE(main->TerminateRequested());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(Text("CurrentTimeLbl"), QStringLiteral("Current Time"));
    EXPECT_EQ(Text("CurrentDateLbl"), QStringLiteral("Current Date"));
    EXPECT_EQ(data.StartDate, "");
    EXPECT_EQ(data.CarrierPrefix, "");
    EXPECT_EQ(data.DayRate, "");
    EXPECT_FALSE(main->PhoneBook().Active());

    // The next close saves the window's design-time values.
    EXPECT_TRUE(CloseMain());
    EXPECT_EQ(folder.Read("settings.dat"), "\r\nNTL\r\nT\r\nCOM3\r\n");
}

TEST_F(MainFormTest, SettingsLoadInOrderAndReloadTheRatesOfTheLoadedCarrier)
{
    MakeBook();
    folder.Write("rates.dat", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    folder.Write("rates2.dat", "10\r\n20\r\n30\r\n40\r\n50\r\n");
    folder.Write("settings.dat", "1234\r\nMy &Carrier\r\nx\r\nCOM2\r\n");
    QString captionAtMessage;
    QString portAtMessage;
    std::string prefixAtMessage;
    boxes.onShow = [&](const auto&) {
        captionAtMessage = Main<QCheckBox>("NTLcheck")->text();
        portAtMessage = Main<QComboBox>("MyComPortCb")->currentText();
        prefixAtMessage = data.CarrierPrefix;
    };
    Start();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "PhoneCo Not Set" });
    EXPECT_EQ(prefixAtMessage, "1234") << "the prefix is applied before the message";
    EXPECT_EQ(captionAtMessage, QStringLiteral("NTL")) << "the caption is applied after it";
    EXPECT_EQ(portAtMessage, QStringLiteral("COM3")) << "the port is applied after it";
    EXPECT_EQ(Main<QCheckBox>("NTLcheck")->text(), QStringLiteral("My &Carrier"));
    EXPECT_EQ(Main<QComboBox>("MyComPortCb")->currentText(), QStringLiteral("COM2"));
    EXPECT_EQ(data.DayRate, "10") << "the box stayed set: the carrier's rates";

    // Clearing the box, whoever does it, loads the other carrier's rates.
    main->SetCarrierChecked(false);
    EXPECT_EQ(data.DayRate, "1");
    Main<QCheckBox>("NTLcheck")->click();
    EXPECT_EQ(data.DayRate, "10");
}

TEST_F(MainFormTest, ACarrierStateFromTheSettingsReloadsTheRates)
{
    MakeBook();
    folder.Write("rates.dat", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    folder.Write("rates2.dat", "10\r\n20\r\n30\r\n40\r\n50\r\n");
    folder.Write("settings.dat", "\r\nNTL\r\nf\r\nCOM3\r\n");
    Start();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(main->CarrierChecked());
    EXPECT_EQ(data.DayRate, "1");
    EXPECT_EQ(data.MinimumCharge, "5");
}

TEST_F(MainFormTest, TheMobileBoxWins)
{
    MakeBook();
    Start();
    auto* weekend = Main<QCheckBox>("WeekendRb");
    auto* mobile = Main<QCheckBox>("MobileRb");
    weekend->click();
    EXPECT_TRUE(weekend->isChecked());
    mobile->click();
    EXPECT_TRUE(mobile->isChecked());
    EXPECT_FALSE(weekend->isChecked()) << "checking mobile clears weekend";
    weekend->click();
    EXPECT_FALSE(weekend->isChecked()) << "checking weekend while mobile is set is undone";
    mobile->click();
    weekend->click();
    EXPECT_TRUE(weekend->isChecked());
}

TEST_F(MainFormTest, ClosingSavesTheSettings)
{
    MakeBook();
    folder.Write("settings.dat", "77\r\nA carrier name of thirty chars\r\nt\r\nCOM3\r\n");
    Start();
    Main<QComboBox>("MyComPortCb")->setCurrentText(QStringLiteral("COM9"));
    EXPECT_TRUE(CloseMain());
    EXPECT_EQ(folder.Read("settings.dat"), "77\r\nA carrier name of thirty c\r\nT\r\nCOM9\r\n");
}

// A settings file the user cannot mend from the window: the message, and
// the program ends all the same.
TEST_F(MainFormTest, ClosingWithASettingsFileThatCannotBeWrittenSaysSoAndStillEnds)
{
    struct Case
    {
        const char* name;
        std::function<void(tellaro::test::TempFolder&)> make;
    };
    const std::vector<Case> cases {
        { "read-only file",
            [](tellaro::test::TempFolder& f) {
                f.Write("settings.dat", "1\r\nNTL\r\nT\r\nCOM1\r\n");
                std::filesystem::permissions(f.File("settings.dat"),
                    std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
            } },
#ifndef _WIN32
        // Windows gives links to administrators (and Wine none).
        { "link that leads nowhere",
            [](tellaro::test::TempFolder& f) {
                std::filesystem::create_symlink(f.File("absent"), f.File("settings.dat"));
            } },
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Destroy();
        folder.~TempFolder();
        new (&folder) tellaro::test::TempFolder();
        boxes.shown.clear();
        MakeBook();
        c.make(folder);
        const std::string before
            = std::filesystem::is_symlink(folder.File("settings.dat")) ? "" : folder.Read("settings.dat");
        Start();
        EXPECT_TRUE(CloseMain());
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "Settings Can Not Be Saved, File Is Read-Only" });
        if (before.empty())
            EXPECT_FALSE(std::filesystem::exists(folder.File("settings.dat")))
                << "the link's target was made";
        else
            EXPECT_EQ(folder.Read("settings.dat"), before);
    }
}

TEST_F(MainFormTest, ASaveThatFailsKeepsTheWindowOpen)
{
    MakeBook();
    Start();
    // A folder where the settings file should be: the probe sees a name it
    // may replace, the write itself fails.
    std::filesystem::create_directory(folder.File("settings.dat"));
    std::filesystem::create_directory(folder.File("settings.dat") + "/keep");
    const bool closed = CloseMain();
    if (boxes.errors.empty()) {
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "Settings Can Not Be Saved, File Is Read-Only" });
        EXPECT_TRUE(closed);
    } else {
        EXPECT_FALSE(closed) << "an error while saving abandons the close";
        EXPECT_TRUE(main->isVisible());
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("settings.dat") + "/keep"));
}

} // namespace

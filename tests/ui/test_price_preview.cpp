// The price before Dial in the main window's status bar: it follows the
// current record, the number as typed, the boxes, the carrier box and the
// clock, compares the two carriers when both have a tariff, reads no file
// for it, and gives the status bar back to the call while one goes.

#include "support/ProgramWindowsFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <filesystem>
#include <string>

using namespace tellaro;
using tellaro::test::ProgramWindowsFixture;

namespace {

// Day 8, evening 4, weekend 3 a minute in whole minutes; mobile by the
// second with a fee; free numbers.
const char* const Acme = R"([tariff]
name = Acme Voice
[zones]
mobile = 07
free = 0800
default =
[rates]
default  Mon-Fri  08:00-18:00  8   blocks=60/60
default  Mon-Fri  18:00-08:00  4   blocks=60/60
default  Sat,Sun  *            3   blocks=60/60
mobile   *        *            15  fee=5 blocks=60/1
free     *        *            0
)";

// The carrier's: 0.05 a minute in the currency, by the second.
const char* const Budget
    = "[tariff]\nname = Budget Line\nunit = currency\n[zones]\ndefault =\n[rates]\ndefault * "
      "* 0.05\n";

const std::string AcmeDay = "Acme Voice, zone default: 0.080 a minute, blocks 60/60.";

class PricePreviewTest : public ProgramWindowsFixture
{
protected:
    void SetUp() override
    {
        folder.Write("rates.dat", "6\r\n6\r\n6\r\n6\r\n0\r\n");
        folder.Write("rates2.dat", "6\r\n6\r\n6\r\n6\r\n0\r\n");
        folder.Write("settings.dat", "9090\r\nCheapCall\r\nF\r\nCOM3\r\n");
        folder.Write("rates.tariff", Acme);
        MakeBook({ { "Alice", "555" }, { "Bob", "07700 900123" } });
        clock.now = { 2027, 1, 6, 10, 0, 0, 0, 60 }; // a Wednesday morning
    }

    // The windows start, and the tariffs are read after the first frame.
    void StartAndRead()
    {
        ASSERT_TRUE(Start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Windows().TariffsRead(); }, 10000));
    }

    std::string Status() const { return main->StatusText().toStdString(); }

    // The status bar as a screen reader reads it.
    std::string Described() const
    {
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Main<QStatusBar>("StatusBar"));
        return bar ? bar->text(QAccessible::Description).toStdString() : std::string();
    }

    void Tick() { main->CurrentTimeTimer(); }
};

TEST_F(PricePreviewTest, FollowsTheCurrentRecordTheNumberAsTypedAndTheBoxes)
{
    StartAndRead();
    EXPECT_EQ(Status(), AcmeDay);
    EXPECT_EQ(Described(), AcmeDay);

    // A key press in the grid moves the current record.
    auto* grid = Main<QWidget>("DBGrid");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    const std::string mobile = "Acme Voice, zone mobile: 0.150 a minute, blocks 60/1, fee 0.050.";
    EXPECT_EQ(Status(), mobile);
    EXPECT_EQ(Described(), mobile);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(Status(), AcmeDay);

    // The number as it is typed, before it is posted.
    auto* number = Main<QLineEdit>("DBNumber");
    number->setFocus();
    number->selectAll();
    QTest::keyClicks(number, "0800 1");
    EXPECT_EQ(Status(), "Acme Voice, zone free: 0.000 a minute.");
    number->selectAll();
    QTest::keyClick(number, Qt::Key_Delete);
    EXPECT_EQ(Status(), "") << "no number, no price";
    QTest::keyClicks(number, "555");
    EXPECT_EQ(Status(), AcmeDay);

    Main<QCheckBox>("WeekendRb")->click();
    EXPECT_EQ(Status(), "Acme Voice, zone default: 0.030 a minute, blocks 60/60.");
    Main<QCheckBox>("MobileRb")->click();
    EXPECT_FALSE(Main<QCheckBox>("WeekendRb")->isChecked());
    EXPECT_EQ(Status(), mobile) << "the Mobile box clears the Weekend box";
    Main<QCheckBox>("MobileRb")->click();
    EXPECT_EQ(Status(), AcmeDay);
}

TEST_F(PricePreviewTest, FollowsTheClockAcrossABand)
{
    clock.now = { 2027, 1, 6, 17, 59, 59, 0, 60 };
    StartAndRead();
    EXPECT_EQ(Status(), AcmeDay);
    clock.now = { 2027, 1, 6, 18, 0, 0, 0, 60 };
    Tick();
    EXPECT_EQ(Status(), "Acme Voice, zone default: 0.040 a minute, blocks 60/60.");
    clock.now = { 2027, 1, 9, 7, 0, 0, 0, 60 }; // Saturday
    Tick();
    EXPECT_EQ(Status(), "Acme Voice, zone default: 0.030 a minute, blocks 60/60.");
}

TEST_F(PricePreviewTest, TheCarrierBoxAndTheCheaperOfTheTwo)
{
    folder.Write("rates2.tariff", Budget);
    StartAndRead();
    EXPECT_EQ(Status(),
        AcmeDay
            + " Budget Line: 0.050 a minute; for 3 minutes now Budget Line is cheaper (0.150 against "
              "0.240).");

    auto* carrier = Main<QCheckBox>("NTLcheck");
    carrier->click();
    ASSERT_TRUE(carrier->isChecked());
    const std::string budgetDay
        = "Budget Line, zone default: 0.050 a minute. Acme Voice: 0.080 a minute; for 3 "
          "minutes now Budget Line is cheaper (0.150 against 0.240).";
    EXPECT_EQ(Status(), budgetDay);

    // In the evening the normal line is the cheaper.
    clock.now = { 2027, 1, 6, 20, 0, 0, 0, 60 };
    Tick();
    EXPECT_EQ(Status(),
        "Budget Line, zone default: 0.050 a minute. Acme Voice: 0.040 a minute; for 3 minutes now "
        "Acme Voice is cheaper (0.120 against 0.150).");

    // The carrier's file edited: the carrier box's change reads it again,
    // the clock's tick does not.
    folder.Write("rates2.tariff",
        "[tariff]\nname = Budget Line\nunit = currency\n[zones]\ndefault =\n[rates]\n"
        "default * * 0.005\n");
    Tick();
    EXPECT_EQ(Status().substr(0, 43), "Budget Line, zone default: 0.050 a minute. ");
    carrier->click();
    carrier->click();
    EXPECT_EQ(Status(),
        "Budget Line, zone default: 0.005 a minute. Acme Voice: 0.040 a minute; for 3 minutes now "
        "Budget Line is cheaper (0.020 against 0.120).")
        << "0.015 rounded once, to the tariff's two digits";
}

// Read after the first frame: nothing is said before; a Dial before the read
// reads the file it needs itself; without a tariff file the status bar stays
// empty; a broken file says its first error.
TEST_F(PricePreviewTest, WhatTheStatusBarSaysBeforeAndWithoutATariff)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Status(), "") << "not read before the window has shown";
    EXPECT_FALSE(Windows().TariffsRead());
    // "Phone app", Dial before the read: priced by the tariff.
    auto* port = Main<QComboBox>("MyComPortCb");
    port->setCurrentIndex(port->findText(QStringLiteral("Phone app")));
    Main<QPushButton>("Dial")->click();
    EXPECT_EQ(desktop.uris, std::vector<std::string> { "tel:555" });
    EXPECT_EQ(data.CurrentRate, 8.0) << "the tariff's day rate, not rates.dat's 6";
    Destroy();

    std::filesystem::remove(folder.File("rates.tariff"));
    StartAndRead();
    EXPECT_EQ(Status(), "");
    Tick();
    EXPECT_EQ(Status(), "");
    Destroy();

    folder.Write("rates.tariff", std::string(Acme) + "default Mon-Fry * 2\n");
    StartAndRead();
    EXPECT_EQ(Status(), "rates.tariff, line 13: \"Mon-Fry\" is not a day");
}

// The status bar is the call's while one goes; the price comes back with the
// main window.
TEST_F(PricePreviewTest, NotShownWhileACallGoes)
{
    StartAndRead();
    auto* port = Main<QComboBox>("MyComPortCb");
    port->setCurrentIndex(port->findText(QStringLiteral("Phone app")));
    Main<QPushButton>("Dial")->click();
    ASSERT_TRUE(response->isVisible());
    EXPECT_EQ(Status(), "Dialing... 555");
    Tick();
    Main<QCheckBox>("MobileRb")->click();
    EXPECT_EQ(Status(), "Dialing... 555") << "neither the clock nor a box brings the price back";
    Call<QPushButton>("StartBtn")->click();
    response->TimerTimer();
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "The Call Cost 0.080" })
        << "priced with the boxes of the Dial: a whole minute at the day rate";
    ASSERT_TRUE(main->isVisible());
    EXPECT_EQ(Status(), "Acme Voice, zone mobile: 0.150 a minute, blocks 60/1, fee 0.050.");
}

} // namespace

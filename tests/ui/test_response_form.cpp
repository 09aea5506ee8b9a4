#include "support/ProgramWindowsFixture.h"

#include <QFrame>
#include <QTimer>

#include <map>
#include <string>

using namespace tellaro;
using tellaro::test::ProgramWindowsFixture;

namespace {

class ResponseFormTest : public ProgramWindowsFixture
{
protected:
    void SetUp() override
    {
        MakeBook();
        folder.Write("rates.dat", "6\r\n6\r\n6\r\n6\r\n0\r\n");
        folder.Write("settings.dat", "\r\nNTL\r\nF\r\nCOM3\r\n");
        Start();
        data.CurrentRate = 6;
        data.LogNumber = "555";
        data.CallName = "Alice";
    }

    std::vector<QString> Elapsed() const
    {
        return { Call<QLabel>("HrsLbl")->text(), Call<QLabel>("MinsLbl")->text(),
            Call<QLabel>("SecsLbl")->text() };
    }

    void Tick(int times)
    {
        for (int i = 0; i < times; ++i)
            response->TimerTimer();
    }
};

using Hms = std::vector<QString>;
Hms H(const char* h, const char* m, const char* s)
{
    return { QString::fromLatin1(h), QString::fromLatin1(m), QString::fromLatin1(s) };
}

TEST_F(ResponseFormTest, HasItsControlsAndStartsHidden)
{
    EXPECT_FALSE(response->isVisible());
    EXPECT_EQ(response->windowTitle(), QStringLiteral("Response"));
    EXPECT_EQ(Call<QPushButton>("StartBtn")->text(), QStringLiteral("Start Timer"));
    EXPECT_EQ(Call<QPushButton>("StartBtn")->geometry(), QRect(24, 8, 201, 49));
    EXPECT_EQ(Call<QPushButton>("ReturnBtn")->geometry(), QRect(32, 104, 185, 25));
    EXPECT_EQ(Call<QFrame>("Panel")->geometry(), QRect(32, 64, 185, 33));
    EXPECT_EQ(Call<QLabel>("SecsLbl")->geometry(), QRect(136, 5, 41, 20));
    EXPECT_EQ(Call<QTimer>("Timer")->interval(), 1000);
    EXPECT_FALSE(Call<QTimer>("Timer")->isActive());
}

TEST_F(ResponseFormTest, ASuccessfulDialStartsCountingAtOneSecond)
{
    ShowCall("OK");
    EXPECT_TRUE(response->Counting());
    EXPECT_FALSE(Call<QPushButton>("StartBtn")->isEnabled());
    EXPECT_EQ(Elapsed(), H("0", "0", "1"));
    EXPECT_EQ(data.LogPath, folder.Path() + "Log.txt");
}

TEST_F(ResponseFormTest, AFailedDialWaitsForTheStartButton)
{
    ShowCall("COMOPENERROR");
    EXPECT_FALSE(response->Counting());
    EXPECT_TRUE(Call<QPushButton>("StartBtn")->isEnabled());
    EXPECT_EQ(Elapsed(), H("0", "0", "0"));
    Call<QPushButton>("StartBtn")->click();
    EXPECT_TRUE(response->Counting());
    EXPECT_EQ(Elapsed(), H("0", "0", "1"));
}

TEST_F(ResponseFormTest, TicksCarryIntoMinutesAndHours)
{
    ShowCall("OK");
    struct Case
    {
        int hrs, mins, secs;
        Hms after;
    };
    for (const Case& c : { Case { 0, 0, 59, H("0", "1", "0") }, Case { 0, 59, 59, H("1", "0", "0") },
             Case { 1, 2, 4, H("1", "2", "5") }, Case { 99, 59, 59, H("100", "0", "0") } }) {
        data.Hrs = c.hrs;
        data.Mins = c.mins;
        data.Secs = c.secs;
        Tick(1);
        EXPECT_EQ(Elapsed(), c.after) << c.hrs << ":" << c.mins << ":" << c.secs;
    }
}

// The count shows its whole number however long the call, around the
// place of the caption.
TEST_F(ResponseFormTest, TheCountShowsItsWholeNumber)
{
#ifdef _WIN32
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "the Windows build's offscreen platform measures texts without the system's fonts";
#endif
    ShowCall("OK");
    std::map<std::string, int> centres;
    for (const char* name : { "HrsLbl", "MinsLbl", "SecsLbl" })
        centres[name] = 2 * Call<QLabel>(name)->x() + Call<QLabel>(name)->width();
    data.Hrs = 123456;
    data.Mins = 59;
    data.Secs = 58;
    Tick(1);
    EXPECT_EQ(Elapsed(), H("123456", "59", "59"));
    for (const char* name : { "HrsLbl", "MinsLbl", "SecsLbl" }) {
        auto* label = Call<QLabel>(name);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
        EXPECT_NEAR(2 * label->x() + label->width(), centres[name], 1) << name << " keeps its centre";
    }
}

TEST_F(ResponseFormTest, ReturningLogsTheCallShowsTheCostAndBringsTheMainWindowBack)
{
    ShowCall("OK");
    data.Secs = 30;
    data.Mins = 2;
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_FALSE(response->isVisible());
    EXPECT_FALSE(response->Counting());
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->StatusText().isEmpty());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "The Call Cost 0.150" });
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.150,12/15/26\r\n");
}

TEST_F(ResponseFormTest, ReturningWithoutStartingChargesTheMinimum)
{
    folder.Write("rates.dat", "6\r\n6\r\n6\r\n6\r\n20\r\n");
    main->LoadRates();
    ShowCall("DIALERROR");
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "The Call Cost 0.200" });
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.200,12/15/26\r\n");
}

TEST_F(ResponseFormTest, TheCloseBoxFinishesTheCallLikeTheReturnButton)
{
    ShowCall("OK");
    Tick(4);
    response->close();
    EXPECT_FALSE(response->isVisible());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.005,12/15/26\r\n");

    // A second call starts again from zero and adds its line.
    ShowCall("OK");
    EXPECT_EQ(Elapsed(), H("0", "0", "1"));
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(folder.Read("Log.txt"),
        "Number,Name,Cost,Date\r\n555,Alice,0.005,12/15/26\r\n555,Alice,0.001,12/15/26\r\n");
}

TEST_F(ResponseFormTest, AMinimumThatIsNotANumberStopsTheFinishAndTheCloseBoxStillLeads)
{
    folder.Write("rates.dat", "6\r\n6\r\n6\r\n6\r\n");
    main->LoadRates();
    ShowCall("OK");
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(boxes.errors, std::vector<std::string> { "'' is not a valid floating point value." });
    EXPECT_TRUE(response->isVisible()) << "the call window stays with the count stopped";
    EXPECT_FALSE(response->Counting());
    EXPECT_FALSE(folder.Exists("Log.txt"));
    // The close box is the way back.
    response->close();
    EXPECT_FALSE(response->isVisible());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(folder.Exists("Log.txt"));
}

TEST_F(ResponseFormTest, ALogThatCannotBeWrittenIsShownAndTheRetryLogsTheCallOnce)
{
    ShowCall("OK");
    // A folder in the log's place: the write cannot replace it.
    std::filesystem::create_directory(folder.File("Log.txt"));
    Call<QPushButton>("ReturnBtn")->click();
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_TRUE(response->isVisible());
    std::filesystem::remove(folder.File("Log.txt"));
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_FALSE(response->isVisible());
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.001,12/15/26\r\n");
}

TEST_F(ResponseFormTest, ClosingTheMainWindowDuringACallSavesSettingsWithoutALogLine)
{
    ShowCall("OK");
    Tick(10);
    EXPECT_TRUE(CloseMain());
    EXPECT_FALSE(response->isVisible());
    EXPECT_FALSE(folder.Exists("Log.txt"));
    EXPECT_EQ(folder.Read("settings.dat"), "\r\nNTL\r\nF\r\nCOM3\r\n");
}

} // namespace

#include "dialer/PhoneAppMessages.h"
#include "support/ModemDialFixture.h"

#include <QComboBox>
#include <QTest>

#include <string>
#include <vector>

using namespace tellaro;
using tellaro::test::ModemDialFixture;

namespace {

// Dialling through "Phone app": the desktop's phone app (a fake that records
// the tel: URIs it is handed) takes the call; the pseudo-terminal linked as
// "COM3" shows that no serial port is touched.
class PhoneAppTest : public ModemDialFixture
{
protected:
    void SetUp() override
    {
        folder.Write("rates.dat", "6\r\n3\r\n2\r\n12\r\n0\r\n");
        folder.Write("rates2.dat", "4\r\n2\r\n1\r\n9\r\n0\r\n");
        folder.Write("settings.dat", "9090\r\nNTL\r\nF\r\nCOM3\r\n");
        MakeBook({ { "Alice", "0190 5678" } });
        Start();
    }

    // The user picks "Phone app" from the port box's list.
    void ChoosePhoneApp()
    {
        auto* port = Main<QComboBox>("MyComPortCb");
        const int index
            = port->findText(QStringLiteral("Phone app"), Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_EQ(index, port->count() - 1) << "listed after the serial ports";
        port->setCurrentIndex(index);
        ASSERT_EQ(main->PortText(), "Phone app");
    }

    void SetNumber(const char* number) { Main<QLineEdit>("DBNumber")->setText(QString::fromLatin1(number)); }
};

TEST_F(PhoneAppTest, ThePhoneAppTakesTheNumberAndTheCallWindowWaitsForTheAnswer)
{
    ChoosePhoneApp();
    Dial();
    EXPECT_EQ(desktop.uris, std::vector<std::string> { "tel:0190%205678" });
    EXPECT_EQ(modem.Received(), "") << "no serial port is touched";
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(data.DialResult, "TapiConnected");
    EXPECT_EQ(data.CurrentRate, 6.0);
    EXPECT_EQ(data.LogNumber, "0190 5678");
    EXPECT_EQ(main->StatusText(), QStringLiteral("Dialing... 0190 5678"));
    ASSERT_TRUE(Switched());

    // The count waits until the user says the other side answered.
    EXPECT_FALSE(response->Counting());
    ASSERT_TRUE(Call<QPushButton>("StartBtn")->isEnabled());
    Call<QPushButton>("StartBtn")->click();
    EXPECT_TRUE(response->Counting());
    for (int i = 0; i < 119; ++i)
        response->TimerTimer(); // two minutes at 6 a minute
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n0190 5678,Alice,0.120,12/15/26\r\n");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "The Call Cost 0.120" });
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->StatusText().isEmpty());
    EXPECT_EQ(desktop.uris.size(), 1u) << "one call, one hand-over";
}

TEST_F(PhoneAppTest, TheCarrierPrefixGoesInFrontOfTheHandedAndTheLoggedNumber)
{
    ChoosePhoneApp();
    Main<QCheckBox>("NTLcheck")->click();
    SetNumber("5678");
    clock.now.Hour = 20;
    Dial();
    EXPECT_EQ(desktop.uris, std::vector<std::string> { "tel:90905678" });
    EXPECT_EQ(data.CurrentRate, 2.0) << "the carrier's evening rate";
    EXPECT_EQ(data.LogNumber, "90905678");
    ASSERT_TRUE(Switched());
    Call<QPushButton>("StartBtn")->click();
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n90905678,Alice,0.000,12/15/26\r\n");
    EXPECT_EQ(modem.Received(), "");
}

// Stop Timer & Return before Start Timer: no call was counted, so none is
// logged and no cost is shown; the call window says so where the cost would
// be, then the main window comes back. The close box does the same.
TEST_F(PhoneAppTest, StoppedBeforeStartTimerNoCallIsLogged)
{
    const std::string log = "Number,Name,Cost,Date\r\n555,Bob,0.060,12/14/26\r\n";
    folder.Write("Log.txt", log);
    folder.Write("rates.dat", "6\r\n3\r\n2\r\n12\r\n20\r\n"); // a minimum charge that would show
    main->LoadRates();
    ChoosePhoneApp();
    for (const bool closeBox : { false, true }) {
        SCOPED_TRACE(closeBox ? "the close box" : "Stop Timer & Return");
        boxes.shown.clear();
        Dial();
        ASSERT_TRUE(Switched());
        for (int i = 0; i < 5; ++i)
            response->TimerTimer();
        bool windowShown = false;
        boxes.onShow = [&](const auto&) { windowShown = response->isVisible(); };
        if (closeBox)
            response->close();
        else
            Call<QPushButton>("ReturnBtn")->click();
        boxes.onShow = {};
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> { CallSession::NotCountedMessage });
        EXPECT_TRUE(windowShown) << "said by the call window, in the cost box's place";
        EXPECT_EQ(folder.Read("Log.txt"), log);
        EXPECT_FALSE(response->isVisible());
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(main->StatusText().isEmpty());
    }
}

// No hand-over, no call: the main window stays and says what is missing,
// and the log is not touched.
TEST_F(PhoneAppTest, WithoutAHandOverTheMainWindowStaysAndNothingIsLogged)
{
    struct Case
    {
        const char* what;
        std::string prefix; // the carrier box is set when there is one
        std::string number;
        bool phoneAppTakesLinks;
        const char* result;
        std::vector<std::string> handed;
        const char* mentions;
    };
    const Case cases[] = {
        { "no program takes tel: links", "", "0190 5678", false, "TapiNotAvailable", { "tel:0190%205678" },
#ifdef _WIN32
            "Default apps: the app for the link type TEL" },
#else
            "xdg-mime default APP.desktop x-scheme-handler/tel" },
#endif
        { "a control character in the number", "", "0190\t5678", true, "TapiInvalidAddress", {}, "control" },
        { "longer than a request takes with the prefix", std::string(60, '9'), std::string(21, '5'), true,
            "TapiInvalidAddress", {}, "80 characters" },
    };
    const std::string log = "Number,Name,Cost,Date\r\n555,Bob,0.060,12/14/26\r\n";
    folder.Write("Log.txt", log);
    ChoosePhoneApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.accepts = c.phoneAppTakesLinks;
        desktop.uris.clear();
        boxes.shown.clear();
        data.CarrierPrefix = c.prefix;
        Main<QCheckBox>("NTLcheck")->setChecked(!c.prefix.empty());
        SetNumber(c.number.c_str());
        ASSERT_EQ(main->NumberText(), c.number);
        Dial();
        EXPECT_EQ(desktop.uris, c.handed);
        EXPECT_EQ(data.DialResult, c.result);
        ASSERT_EQ(boxes.Texts(), std::vector<std::string> { PhoneAppRefusalText(c.result) });
        EXPECT_NE(boxes.shown[0].text.find(c.mentions), std::string::npos) << boxes.shown[0].text;
        EXPECT_TRUE(main->isVisible());
        EXPECT_FALSE(response->isVisible());
        EXPECT_TRUE(main->StatusText().isEmpty());
        EXPECT_EQ(folder.Read("Log.txt"), log);
        EXPECT_EQ(modem.Received(), "");
    }
}

// The messages say what went wrong, each its own.
TEST(PhoneAppRefusalText, EachRefusalHasItsOwnMessage)
{
    const std::vector<std::string> texts = { PhoneAppRefusalText("TapiNotAvailable"),
        PhoneAppRefusalText("TapiInvalidAddress"), PhoneAppRefusalText("TapiFull"), PhoneAppRefusalText("") };
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_NE(texts[i], texts[j]);
    EXPECT_EQ(PhoneAppRefusalText("SomethingElse"), PhoneAppRefusalText(""))
        << "a word the window does not know reads as no hand-over";
}

TEST_F(PhoneAppTest, ThePhoneAppIsKeptFromOneRunToTheNext)
{
    ChoosePhoneApp();
    ASSERT_TRUE(CloseMain());
    EXPECT_EQ(folder.Read("settings.dat"), "9090\r\nNTL\r\nF\r\nPhone app\r\n")
        << "four lines, the port box's text";

    ASSERT_TRUE(Start());
    EXPECT_EQ(Main<QComboBox>("MyComPortCb")->currentText(), QStringLiteral("Phone app"));
    Dial();
    EXPECT_EQ(desktop.uris, std::vector<std::string> { "tel:0190%205678" });
    EXPECT_TRUE(Switched());
    EXPECT_EQ(modem.Received(), "");
}

} // namespace

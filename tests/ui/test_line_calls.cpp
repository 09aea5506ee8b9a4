#include "support/FakeCallLineSource.h"
#include "support/ModemDialFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

using namespace tellaro;
using tellaro::test::FakeCallLine;
using tellaro::test::FakeCallLineSource;
using tellaro::test::ModemDialFixture;

namespace {

constexpr const char* Modem = "Acme Voice 4G (7518)";
constexpr const char* Sip = "SIP (baresip)";

// Calls on lines that report their progress: a SIP source and a mobile modem
// source given to the windows, as the program gives them, with "settings.dat"
// choosing the modem. The pseudo-terminal linked as "COM3" shows that no
// serial port is touched. Rates: 6 a minute, no minimum charge.
class LineCallTest : public ModemDialFixture
{
protected:
    // The windows go before the sources they were given.
    ~LineCallTest() override { Destroy(); }

    void SetUp() override
    {
        folder.Write("rates.dat", "6\r\n6\r\n6\r\n6\r\n0\r\n");
        folder.Write("rates2.dat", "4\r\n4\r\n4\r\n4\r\n0\r\n");
        folder.Write("settings.dat", std::string("9090\r\nNTL\r\nF\r\n") + Modem + "\r\n");
        MakeBook({ { "Alice", "555" } });
        lineSources = { &sip, &modems };
    }

    // The windows start with the modem and the SIP account there.
    void StartWithLines()
    {
        sip.Add(Sip);
        line = &modems.Add(Modem);
        ASSERT_TRUE(Start());
    }

    std::vector<std::string> Items() const
    {
        auto* box = Main<QComboBox>("MyComPortCb");
        std::vector<std::string> items;
        for (int i = 0; i < box->count(); ++i)
            items.push_back(box->itemText(i).toStdString());
        return items;
    }

    std::string PortBoxText() const { return Main<QComboBox>("MyComPortCb")->currentText().toStdString(); }

    void Tick(int times)
    {
        for (int i = 0; i < times; ++i)
            response->TimerTimer();
    }

    bool DialEnabled() const { return Main<QPushButton>("Dial")->isEnabled(); }
    bool StartEnabled() const { return Call<QPushButton>("StartBtn")->isEnabled(); }
    bool BackInMain() const
    {
        return main->isVisible() && !response->isVisible() && main->StatusText().isEmpty();
    }

    FakeCallLineSource sip;
    FakeCallLineSource modems;
    FakeCallLine* line = nullptr;
};

TEST_F(LineCallTest, AnAnsweredCallIsCountedFromTheAnswerToTheEndAndLogged)
{
    StartWithLines();
    Dial();
    EXPECT_EQ(line->dialled, std::vector<AnsiString> { "555" });
    EXPECT_EQ(main->StatusText(), QStringLiteral("Dialing... 555"));
    EXPECT_FALSE(DialEnabled()) << "while the line places the call";
    EXPECT_TRUE(main->isVisible()) << "the call window waits for the line";

    line->Dialling();
    ASSERT_TRUE(Switched());
    EXPECT_FALSE(response->Counting());
    EXPECT_FALSE(StartEnabled()) << "the network starts the count";
    line->Ringing();
    EXPECT_FALSE(response->Counting()) << "ringing is not counted";

    line->Answered();
    EXPECT_TRUE(response->Counting());
    EXPECT_EQ(data.Secs, 1) << "from one second, as Start Timer";
    Tick(119);
    line->Ended(CallEnd::HungUpThere);
    EXPECT_FALSE(response->Counting());
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.120,12/15/26\r\n");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "The Call Cost 0.120" });
    EXPECT_TRUE(BackInMain());
    EXPECT_TRUE(DialEnabled());
    EXPECT_EQ(modem.Received(), "");

    // The next call on the same line starts from nothing again.
    boxes.shown.clear();
    Dial();
    line->Answered();
    EXPECT_EQ(data.Secs, 1);
    line->Ended(CallEnd::HungUpThere);
    EXPECT_EQ(folder.Read("Log.txt"),
        "Number,Name,Cost,Date\r\n555,Alice,0.120,12/15/26\r\n555,Alice,0.001,12/15/26\r\n");
}

TEST_F(LineCallTest, TheCarrierPrefixGoesToTheLineAndTheLog)
{
    StartWithLines();
    Main<QCheckBox>("NTLcheck")->click();
    Dial();
    EXPECT_EQ(line->dialled, std::vector<AnsiString> { "9090555" });
    line->Answered();
    Tick(59);
    line->Ended(CallEnd::HungUpThere);
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n9090555,Alice,0.040,12/15/26\r\n");
}

// A call nobody answered costs nothing: no log line, no cost box; the main
// window comes back saying how it ended.
TEST_F(LineCallTest, AnUnansweredCallLogsNothingAndSaysHowItEnded)
{
    struct Case
    {
        const char* what;
        CallEnd how;
        std::string lineSays;
        std::string shown;
    };
    const Case cases[] = {
        { "busy", CallEnd::Busy, "", "Busy" },
        { "nobody answers", CallEnd::NoAnswer, "", "No answer" },
        { "rejected", CallEnd::Rejected, "", "Rejected" },
        { "the line says why", CallEnd::NetworkError, "No network: the modem is not registered",
            "No network: the modem is not registered" },
        { "the line goes", CallEnd::LineGone, "", "Line gone" },
    };
    StartWithLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        Dial();
        line->Dialling();
        line->Ringing();
        ASSERT_TRUE(Switched());
        line->Ended(c.how, c.lineSays);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> { c.shown });
        EXPECT_TRUE(BackInMain());
        EXPECT_TRUE(DialEnabled());
        EXPECT_FALSE(response->Counting());
        EXPECT_FALSE(folder.Exists("Log.txt"));
    }
}

TEST_F(LineCallTest, ACallTheLineCannotPlaceLeavesTheMainWindowAsItWas)
{
    StartWithLines();
    line->notPlacedMessage = "The modem's SIM card is locked: unlock it (mmcli --pin) and dial again.";
    Dial();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { line->notPlacedMessage });
    EXPECT_TRUE(BackInMain());
    EXPECT_TRUE(DialEnabled());
    EXPECT_FALSE(response->isVisible()) << "never shown";
    EXPECT_FALSE(folder.Exists("Log.txt"));

    // Later, and not at once: the same.
    line->notPlacedMessage.clear();
    boxes.shown.clear();
    Dial();
    EXPECT_FALSE(DialEnabled());
    line->NotPlaced("ModemManager did not answer in time.");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "ModemManager did not answer in time." });
    EXPECT_TRUE(BackInMain());
    EXPECT_TRUE(DialEnabled());
}

// Stop Timer & Return (or the close box) during a call still up hangs it up;
// the count stops at the press and the call is priced when the line says it
// is over.
TEST_F(LineCallTest, ReturnHangsUpACallStillUp)
{
    StartWithLines();
    line->confirmsHangUp = false;
    Dial();
    line->Dialling();
    line->Answered();
    Tick(59);
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(line->hangUps, 1);
    EXPECT_FALSE(response->Counting()) << "the count stops at the press";
    EXPECT_FALSE(folder.Exists("Log.txt")) << "not before the line confirms";
    EXPECT_TRUE(response->isVisible());
    line->Ended(CallEnd::HungUpHere);
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.060,12/15/26\r\n");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "The Call Cost 0.060" });
    EXPECT_TRUE(BackInMain());

    // The close box, on a line that confirms at once.
    line->confirmsHangUp = true;
    boxes.shown.clear();
    Dial();
    line->Answered();
    Tick(4);
    response->close();
    EXPECT_EQ(line->hangUps, 2);
    EXPECT_EQ(folder.Read("Log.txt"),
        "Number,Name,Cost,Date\r\n555,Alice,0.060,12/15/26\r\n555,Alice,0.005,12/15/26\r\n");
    EXPECT_TRUE(BackInMain());
}

TEST_F(LineCallTest, HangingUpBeforeTheAnswerLogsNothingAndSaysNothing)
{
    StartWithLines();
    Dial();
    line->Dialling();
    line->Ringing();
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(line->hangUps, 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(BackInMain());
    EXPECT_FALSE(folder.Exists("Log.txt"));
}

// The modem is unplugged during the call: the count stops then, the call is
// priced and logged as it stood, and the box no longer lists the modem but
// keeps it as its text (it may come back).
TEST_F(LineCallTest, ALineThatVanishesMidCallStopsTheCountAndLogs)
{
    StartWithLines();
    Dial();
    line->Answered();
    Tick(29);
    modems.Remove(Modem);
    EXPECT_FALSE(response->Counting());
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.030,12/15/26\r\n");
    EXPECT_TRUE(BackInMain());
    EXPECT_EQ(Items(), (std::vector<std::string> { "COM1", "COM2", "COM3", "COM4", "Phone app", Sip }));
    EXPECT_EQ(PortBoxText(), Modem);
    EXPECT_EQ(main->PortText(), Modem);

    // Dialling it now: the port is not set; back again, it dials.
    boxes.shown.clear();
    Dial();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "Com Port Not Set Correctly" });
    FakeCallLine& back = modems.Add(Modem);
    Dial();
    EXPECT_EQ(back.dialled, std::vector<AnsiString> { "555" });
}

TEST_F(LineCallTest, ThePortBoxFollowsTheSourcesWithoutLosingItsText)
{
    // "settings.dat" names the modem before it is there.
    ASSERT_TRUE(Start());
    const std::vector<std::string> fixed { "COM1", "COM2", "COM3", "COM4", "Phone app" };
    EXPECT_EQ(Items(), fixed);
    EXPECT_EQ(PortBoxText(), Modem);

    line = &modems.Add(Modem);
    sip.Add(Sip);
    modems.Add("Zeta LTE (0042)");
    std::vector<std::string> all = fixed;
    all.insert(all.end(), { Sip, Modem, "Zeta LTE (0042)" });
    EXPECT_EQ(Items(), all) << "the sources in the order given, SIP first";
    EXPECT_EQ(PortBoxText(), Modem);
    Dial();
    EXPECT_EQ(line->dialled, std::vector<AnsiString> { "555" })
        << "the stored port dials once the line is there";
    line->Ended(CallEnd::Busy);
    ASSERT_TRUE(BackInMain());

    // Text being typed stays as it is, cursor included, when a line comes.
    auto* box = Main<QComboBox>("MyComPortCb");
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(box->lineEdit(), QStringLiteral("Zeta"));
    box->lineEdit()->setCursorPosition(2);
    modems.Add("Omega 5G (9999)");
    EXPECT_EQ(box->lineEdit()->text(), QStringLiteral("Zeta"));
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 2);
    EXPECT_EQ(box->count(), 9);

    // A line chosen from the list stays chosen when another leaves.
    box->setCurrentIndex(box->findText(QStringLiteral("Zeta LTE (0042)")));
    sip.Remove(Sip);
    EXPECT_EQ(PortBoxText(), "Zeta LTE (0042)");
    EXPECT_EQ(box->itemText(box->currentIndex()), QStringLiteral("Zeta LTE (0042)"));

    // The choice is kept from one run to the next, as a port is.
    ASSERT_TRUE(CloseMain());
    EXPECT_EQ(folder.Read("settings.dat"), "9090\r\nNTL\r\nF\r\nZeta LTE (0042)\r\n");
}

// COM3 leads (through the program folder's link) to the device a line holds:
// Dial writes nothing to it and names the line to choose instead.
TEST_F(LineCallTest, APortALineHoldsIsNotWrittenTo)
{
#ifdef _WIN32
    GTEST_SKIP() << test::PseudoModem::MissingReason;
#endif
    StartWithLines();
    modems.holds[std::filesystem::canonical(modem.PortPath()).string()] = Modem;
    Main<QComboBox>("MyComPortCb")->setCurrentText(QStringLiteral("COM3"));
    Dial();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("COM3"), std::string::npos) << boxes.shown[0].text;
    EXPECT_NE(
        boxes.shown[0].text.find(std::string("Choose \"") + Modem + "\" in the port box"), std::string::npos)
        << boxes.shown[0].text;
    EXPECT_EQ(modem.Received(), "");
    EXPECT_TRUE(BackInMain());
    EXPECT_TRUE(line->dialled.empty());
    EXPECT_FALSE(folder.Exists("Log.txt"));

    // Another device on COM3: dialled as ever.
    modems.holds.clear();
    boxes.shown.clear();
    Dial();
    EXPECT_EQ(modem.Received(14), "ATDT555\r\nATH\r\n");
    EXPECT_TRUE(Switched());
}

// The program ends during a call: the line hangs up, nothing is logged.
TEST_F(LineCallTest, ClosingTheProgramDuringACallHangsUpWithoutALogLine)
{
    StartWithLines();
    Dial();
    line->Answered();
    Tick(10);
    EXPECT_TRUE(CloseMain());
    EXPECT_EQ(line->hangUps, 1);
    EXPECT_FALSE(folder.Exists("Log.txt"));
    EXPECT_TRUE(boxes.shown.empty());
}

// The windows go before their sources: the sources no longer call them.
TEST_F(LineCallTest, TheWindowsLeaveNoHandlerBehind)
{
    StartWithLines();
    EXPECT_TRUE(modems.HasChangedHandler());
    Destroy();
    EXPECT_FALSE(modems.HasChangedHandler());
    EXPECT_FALSE(sip.HasChangedHandler());
    modems.Add("Zeta LTE (0042)");
}

} // namespace

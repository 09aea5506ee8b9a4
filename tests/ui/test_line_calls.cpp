#include "core/JournalReader.h"
#include "support/FakeCallLineSource.h"
#include "support/ModemDialFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <chrono>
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

    // Seconds pass on the steady clock, the count's timer ticking each one.
    void Tick(int times)
    {
        for (int i = 0; i < times; ++i) {
            clock.Advance(std::chrono::seconds(1));
            response->TimerTimer();
        }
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
    EXPECT_EQ(data.Secs, 1) << "the first second has begun";
    Tick(120);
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
    Tick(1);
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
    Tick(60);
    line->Ended(CallEnd::HungUpThere);
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n9090555,Alice,0.040,12/15/26\r\n");
}

// The length of a call on a line that reports its progress is measured on
// the steady clock from the answer to the end, every second begun billed;
// the count shows the seconds begun at each tick, and the billed length at
// the end.
TEST_F(LineCallTest, TheLengthIsFromTheAnswerToTheEndEverySecondBegun)
{
    struct Case
    {
        const char* what;
        int ticks; // whole seconds with a tick each
        std::chrono::milliseconds more; // then this much without one
        bool stopHere; // Stop Timer & Return ends it (else the far end)
        const char* cost;
        QString shownAtEnd;
    };
    const Case cases[] = {
        { "15.0 s", 14, std::chrono::milliseconds(1000), false, "0.015", QStringLiteral("15") },
        { "15.2 s", 15, std::chrono::milliseconds(200), false, "0.016", QStringLiteral("16") },
        { "a moment", 0, std::chrono::milliseconds(1), false, "0.001", QStringLiteral("1") },
        { "15.0 s, stopped here", 15, std::chrono::milliseconds(0), true, "0.015", QStringLiteral("15") },
    };
    StartWithLines();
    line->confirmsHangUp = false; // the hang-up takes its time, not billed
    std::string log = "Number,Name,Cost,Date\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        Dial();
        line->Ringing();
        clock.Advance(std::chrono::seconds(4)); // ringing is not billed
        line->Answered();
        EXPECT_EQ(Call<QLabel>("SecsLbl")->text(), QStringLiteral("1"));
        Tick(c.ticks);
        if (c.ticks > 0) {
            EXPECT_EQ(Call<QLabel>("SecsLbl")->text(), QString::number(c.ticks + 1)) << "the seconds begun";
        }
        clock.Advance(c.more);
        if (c.stopHere) {
            Call<QPushButton>("ReturnBtn")->click();
            clock.Advance(std::chrono::milliseconds(2500));
            EXPECT_TRUE(response->isVisible());
            line->Ended(CallEnd::HungUpHere);
        } else {
            line->Ended(CallEnd::HungUpThere);
        }
        log += std::string("555,Alice,") + c.cost + ",12/15/26\r\n";
        EXPECT_EQ(folder.Read("Log.txt"), log);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> { std::string("The Call Cost ") + c.cost });
        EXPECT_EQ(Call<QLabel>("SecsLbl")->text(), c.shownAtEnd) << "the billed length";
        EXPECT_TRUE(BackInMain());
    }
}

// On a line that reports its progress the call window says who is called
// and how the call stands, in its caption and to screen readers; on COM it
// is "Response", as ever.
TEST_F(LineCallTest, TheCallWindowSaysWhoIsCalledAndHowTheCallStands)
{
    StartWithLines();
    line->confirmsHangUp = false;
    const auto says = [this](const char* state) {
        const QString caption = QStringLiteral("Alice (555) - ") + QString::fromLatin1(state);
        EXPECT_EQ(response->windowTitle(), caption);
        EXPECT_EQ(response->accessibleName(), caption);
        EXPECT_EQ(response->accessibleDescription(), QString::fromLatin1(state));
    };
    Dial();
    line->Dialling();
    ASSERT_TRUE(Switched());
    says("Calling");
    line->Ringing();
    says("Ringing");
    line->Answered();
    says("Connected");
    Call<QPushButton>("ReturnBtn")->click();
    says("Hanging up");
    // The cost box is shown while the call window says how the call ended.
    boxes.onShow = [&](const auto&) { says("Ended: Hung up"); };
    line->Ended(CallEnd::HungUpHere);
    boxes.onShow = {};
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_TRUE(BackInMain());

    // A name with a line break (a table made elsewhere) is shown on one line.
    Main<QLineEdit>("DBName")->setText(QStringLiteral("Bob\nSmith"));
    Dial();
    line->Dialling();
    EXPECT_EQ(response->windowTitle(), QStringLiteral("Bob Smith (555) - Calling"));
    line->Ended(CallEnd::NoAnswer);
    ASSERT_TRUE(BackInMain());

    // The modem on COM3.
    Main<QComboBox>("MyComPortCb")->setCurrentText(QStringLiteral("COM3"));
    Dial();
    ASSERT_TRUE(Switched());
    EXPECT_EQ(response->windowTitle(), QStringLiteral("Response"));
    EXPECT_EQ(response->accessibleName(), QString());
    EXPECT_EQ(response->accessibleDescription(), QString());
}

// What the line said of how the call ended is shown also for an answered
// call (after the cost box) and for one hung up here: a hang-up that the
// line could not confirm may have left the call up.
TEST_F(LineCallTest, TheLinesWordsAboutTheEndAreAlwaysShown)
{
    const std::string stillUp
        = "baresip did not answer the hangup command within 5 seconds: the call may still be "
          "up in baresip.";
    StartWithLines();
    line->confirmsHangUp = false;
    Dial();
    line->Answered();
    Tick(3);
    Call<QPushButton>("ReturnBtn")->click();
    line->Ended(CallEnd::HungUpHere, stillUp);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> { "The Call Cost 0.003", stillUp }));
    EXPECT_TRUE(BackInMain());
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.003,12/15/26\r\n");

    boxes.shown.clear();
    Dial();
    line->Ringing();
    Call<QPushButton>("ReturnBtn")->click();
    line->Ended(CallEnd::HungUpHere, stillUp);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { stillUp });
    EXPECT_TRUE(BackInMain());
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.003,12/15/26\r\n");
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
    Tick(60);
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(line->hangUps, 1);
    EXPECT_FALSE(response->Counting()) << "the count stops at the press";
    EXPECT_FALSE(folder.Exists("Log.txt")) << "not before the line confirms";
    EXPECT_TRUE(response->isVisible());
    clock.Advance(std::chrono::seconds(3)); // the hang-up takes its time: not counted
    line->Ended(CallEnd::HungUpHere);
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.060,12/15/26\r\n");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "The Call Cost 0.060" });
    EXPECT_TRUE(BackInMain());

    // The close box, on a line that confirms at once.
    line->confirmsHangUp = true;
    boxes.shown.clear();
    Dial();
    line->Answered();
    Tick(5);
    response->close();
    EXPECT_EQ(line->hangUps, 2);
    EXPECT_EQ(folder.Read("Log.txt"),
        "Number,Name,Cost,Date\r\n555,Alice,0.060,12/15/26\r\n555,Alice,0.005,12/15/26\r\n");
    EXPECT_TRUE(BackInMain());
}

// Stop on a line that reports the end of the call from inside its hang-up
// (as ModemManager's line does): the hang-up and the finish each run once,
// and never inside the handler that asked for them. A log that cannot be
// written shows that: the button keeps the call window for a retry, which
// logs the call once; the close box shows the error once and still leads
// back to the main window.
TEST_F(LineCallTest, StopOnALineThatEndsTheCallAtOnceHangsUpAndFinishesOnce)
{
    StartWithLines();
    ASSERT_TRUE(line->confirmsHangUp);
    for (const bool closeBox : { false, true }) {
        SCOPED_TRACE(closeBox ? "the close box" : "Stop Timer & Return");
        boxes.shown.clear();
        boxes.errors.clear();
        const int hangUpsBefore = line->hangUps;
        Dial();
        line->Dialling();
        line->Answered();
        Tick(10);
        // A folder in the log's place: the log cannot be written.
        std::filesystem::create_directory(folder.File("Log.txt"));
        if (closeBox)
            response->close();
        else
            Call<QPushButton>("ReturnBtn")->click();
        EXPECT_EQ(line->hangUps, hangUpsBefore + 1);
        ASSERT_EQ(boxes.errors.size(), 1u) << "the failed write is shown once";
        EXPECT_EQ(boxes.shown.size(), 1u) << "and nothing else";
        std::filesystem::remove(folder.File("Log.txt"));
        if (closeBox) {
            EXPECT_TRUE(BackInMain()) << "the close box always leads back";
            EXPECT_FALSE(folder.Exists("Log.txt"));
            continue;
        }
        ASSERT_TRUE(response->isVisible()) << "the call window stays for a retry";
        EXPECT_FALSE(response->Counting());
        Call<QPushButton>("ReturnBtn")->click();
        EXPECT_EQ(line->hangUps, hangUpsBefore + 1) << "the call is over: no second hang-up";
        EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.010,12/15/26\r\n");
        EXPECT_EQ(boxes.Texts().back(), "The Call Cost 0.010");
        EXPECT_TRUE(BackInMain());
        std::filesystem::remove(folder.File("Log.txt"));
    }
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
    Tick(30);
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

namespace {

// The journal's calls as the program's reader finds them: outcome, length,
// cost in thousandths, line; and the records it cannot read.
std::vector<std::string> JournalLines(const std::string& text)
{
    std::vector<std::string> calls;
    JournalReader().Read(
        text,
        [&](const JournalCall& c) {
            calls.push_back(std::string(CallOutcomeText(c.Outcome)) + " " + std::to_string(c.Seconds) + " s "
                + std::to_string(c.Cost) + " " + std::string(c.Line));
        },
        [&](const UnreadableLogLine& line) { calls.push_back("unreadable " + std::to_string(line.Line)); });
    return calls;
}

} // namespace

// Every call that reached a line goes into the journal when it ends: the
// answered one with its length and cost, the busy one, and the one the user
// ended by closing the program while it rang, which "Log.txt" never gets.
TEST_F(LineCallTest, EveryCallThatReachedTheLineGoesIntoTheJournal)
{
    StartWithLines();
    Dial();
    line->Answered();
    Tick(120);
    line->Ended(CallEnd::HungUpThere);
    Dial();
    line->Ringing();
    line->Ended(CallEnd::Busy);
    EXPECT_EQ(JournalLines(folder.Read("calls.csv")),
        (std::vector<std::string> {
            "answered 120 s 120 " + std::string(Modem), "busy 0 s 0 " + std::string(Modem) }));

    Dial();
    line->Ringing();
    ASSERT_TRUE(CloseMain());
    EXPECT_EQ(JournalLines(folder.Read("calls.csv")),
        (std::vector<std::string> { "answered 120 s 120 " + std::string(Modem),
            "busy 0 s 0 " + std::string(Modem), "cancelled 0 s 0 " + std::string(Modem) }));
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.120,12/15/26\r\n");
}

// A journal that cannot be written keeps no call from "Log.txt": the call is
// logged and its cost shown, the failure is said once, naming the journal,
// and the record goes with the next call's once the journal can be written.
TEST_F(LineCallTest, AJournalThatCannotBeWrittenKeepsNoCallFromTheLog)
{
    std::filesystem::create_directory(folder.File("calls.csv")); // no file can be written there
    StartWithLines();
    Dial();
    line->Answered();
    Tick(60);
    line->Ended(CallEnd::HungUpThere);
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.060,12/15/26\r\n");
    ASSERT_EQ(boxes.errors.size(), 1u) << "said once";
    EXPECT_NE(boxes.errors[0].find("journal calls.csv"), std::string::npos) << boxes.errors[0];
    EXPECT_EQ(boxes.Texts().front(), "The Call Cost 0.060") << "the cost first";
    EXPECT_TRUE(BackInMain());

    std::filesystem::remove(folder.File("calls.csv"));
    boxes.shown.clear();
    boxes.errors.clear();
    Dial();
    line->Answered();
    Tick(2);
    line->Ended(CallEnd::HungUpThere);
    EXPECT_TRUE(boxes.errors.empty());
    EXPECT_EQ(JournalLines(folder.Read("calls.csv")),
        (std::vector<std::string> {
            "answered 60 s 60 " + std::string(Modem), "answered 2 s 2 " + std::string(Modem) }));
}

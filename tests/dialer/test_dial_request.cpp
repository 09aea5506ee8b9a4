#include "dialer/DialRequest.h"
#include "dialer/DialerMessages.h"
#include "dialer/PhoneAppMessages.h"
#include "support/FakeCallLineSource.h"
#include "support/FakeDialerLayers.h"
#include "support/FakeMessageBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;
using tellaro::test::FakeCallLineSource;
using tellaro::test::FakeMessageBoxes;
using tellaro::test::FakeSerialPortOpener;
using tellaro::test::FakeTelephony;

namespace {

// The dial request on fake serial ports (recording what they are given, in
// order with the boxes), a fake phone app and two sources of lines: the SIP
// account first, then the mobile modems, as the program lists them.
class DialRequestTest : public ::testing::Test
{
protected:
    DialRequestTest()
    {
        boxes.onShow = [this](const FakeMessageBoxes::Shown& box) { events.push_back("box " + box.text); };
        sip.Add("SIP (baresip)");
        modems.Add("Acme Voice 4G (7518)");
    }

    DialRequestResult Run(const AnsiString& number, const AnsiString& port, const AnsiString& prefix = "")
    {
        return RunDialRequest({ number, prefix, port, sources }, boxes, ports, telephony);
    }

    // The fixed item's line the request returned, dialled as the call's
    // owner dials it.
    void DialItsLine(const DialRequestResult& result, const AnsiString& number, CallProgress& progress)
    {
        ASSERT_EQ(result.outcome, DialOutcome::OnLine);
        ASSERT_NE(result.dialerLine, nullptr);
        ASSERT_EQ(result.line, result.dialerLine.get());
        EXPECT_TRUE(events.empty()) << "nothing is dialled before the line is";
        result.line->Dial(number, progress);
    }

    std::vector<std::string> events;
    FakeMessageBoxes boxes;
    FakeSerialPortOpener ports { events };
    FakeTelephony telephony;
    FakeCallLineSource sip;
    FakeCallLineSource modems;
    std::vector<ICallLineSource*> sources { &sip, &modems };
};

struct Refusal
{
    const char* what;
    AnsiString number;
    AnsiString prefix;
    AnsiString port;
    DialOutcome outcome;
    const char* message;
};

// Refused before anything is dialled: no port is opened, nothing is handed
// to the phone app or a line, and no line is returned.
TEST_F(DialRequestTest, RefusalsDialNothing)
{
    const Refusal refusals[] = {
        { "no number", "", "", "COM3", DialOutcome::NoNumber, "No Phone Number Found" },
        { "no number and no prefix on a line", "", "", "SIP (baresip)", DialOutcome::NoNumber,
            "No Phone Number Found" },
        { "only the carrier prefix", "1234", "1234", "COM3", DialOutcome::NoNumber, "No Phone Number Found" },
        { "a port in lower case", "555", "", "com3", DialOutcome::PortNotSet, "Com Port Not Set Correctly" },
        { "a fifth port", "555", "", "COM5", DialOutcome::PortNotSet, "Com Port Not Set Correctly" },
        { "the phone app in lower case", "555", "", "phone app", DialOutcome::PortNotSet,
            "Com Port Not Set Correctly" },
        { "a line not there (yet)", "555", "", "Other Modem (0001)", DialOutcome::PortNotSet,
            "Com Port Not Set Correctly" },
        { "a line's name in another case", "555", "", "sip (baresip)", DialOutcome::PortNotSet,
            "Com Port Not Set Correctly" },
        { "an empty port box", "555", "", "", DialOutcome::PortNotSet, "Com Port Not Set Correctly" },
        // A second modem command behind a carriage return (auto-answer).
        { "a control character for the modem", "0123\rATS0=1\r", "", "COM3",
            DialOutcome::NumberHoldsControlCharacter, NumberWithControlCharacterMessage },
        { "a control character for a line", "0123\n456", "", "Acme Voice 4G (7518)",
            DialOutcome::NumberHoldsControlCharacter, NumberWithControlCharacterMessage },
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        const DialRequestResult result = Run(r.number, r.port, r.prefix);
        EXPECT_EQ(result.outcome, r.outcome);
        EXPECT_TRUE(DialRefused(result.outcome));
        EXPECT_EQ(DialRefusalText(result), r.message);
        EXPECT_EQ(result.line, nullptr);
        EXPECT_EQ(result.dialerLine, nullptr);
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(telephony.requests.empty());
        EXPECT_TRUE(sip.Line("SIP (baresip)")->dialled.empty());
        EXPECT_TRUE(modems.Line("Acme Voice 4G (7518)")->dialled.empty());
    }
}

// COM1 to COM4 are the modem's line: dialling it runs the dialer on that
// port, and its result word says how the call goes on. The pick-up box's OK
// is the answer; after a failed dial the call window still opens, the user's
// stopwatch.
TEST_F(DialRequestTest, TheModemIsDialledThroughTheChosenPort)
{
    struct Case
    {
        const char* what;
        AnsiString port;
        bool opens;
        bool writes;
        const char* word;
        CallState state;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { "dialled", "COM3", true, true, "OK", CallState::Answered,
            { "open COM3", "write ATDT0123\r\n", "box " + DialerPickUpText(dlEnglish), "write ATH\r\n",
                "close" } },
        { "COM1 is the first", "COM1", true, true, "OK", CallState::Answered,
            { "open COM1", "write ATDT0123\r\n", "box " + DialerPickUpText(dlEnglish), "write ATH\r\n",
                "close" } },
        { "the port does not open", "COM4", false, true, "COMOPENERROR", CallState::Dialling,
            { "open COM4", "box Unable to open COM4" } },
        { "the modem takes nothing", "COM2", true, false, "DIALERROR", CallState::Dialling,
            { "open COM2", "write ATDT0123\r\n", "box " + DialerDialFailureText(dlEnglish), "close" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        ports.opens = c.opens;
        ports.writesSucceed = c.writes;
        const DialRequestResult result = Run("0123", c.port);
        EXPECT_FALSE(DialRefused(result.outcome));
        EXPECT_EQ(result.lineName, c.port);
        CallProgress progress;
        DialItsLine(result, "0123", progress);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(result.line->DialResultWord(), c.word);
        EXPECT_EQ(progress.State(), c.state);
        EXPECT_EQ(result.line->Timing(), LineTiming::UserStopwatch);
        EXPECT_TRUE(telephony.requests.empty());

        // Nothing more comes from the modem: the hang-up ends the call at once.
        result.line->HangUp();
        EXPECT_EQ(progress.State(), CallState::Ended);
        EXPECT_EQ(progress.EndedHow(), CallEnd::HungUpHere);
        EXPECT_EQ(events, c.events) << "the modem had its hang-up command after the pick-up box";
    }
}

// "Phone app" is the desktop phone app's line: its reply says whether the
// call was handed over (the user then starts the count) or why not.
TEST_F(DialRequestTest, ThePhoneAppsReplyIsHowTheCallGoesOn)
{
    struct Case
    {
        long reply;
        const char* word;
        CallState state;
    };
    const Case cases[] = {
        { TapiReplyOk, "TapiConnected", CallState::Dialling },
        { TapiReplyNoRequestRecipient, "TapiNotAvailable", CallState::Ended },
        { TapiReplyRequestQueueFull, "TapiFull", CallState::Ended },
        { TapiReplyInvalidDestAddress, "TapiInvalidAddress", CallState::Ended },
        { -99, "", CallState::Ended },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        telephony.reply = c.reply;
        telephony.requests.clear();
        // The phone app's own hand-off checks the number (control characters
        // included): the request passes it on as it is.
        const DialRequestResult result = Run("1234\t5678", "Phone app", "1234");
        EXPECT_FALSE(DialRefused(result.outcome));
        CallProgress progress;
        DialItsLine(result, "1234\t5678", progress);
        EXPECT_EQ(result.line->DialResultWord(), c.word);
        EXPECT_EQ(result.line->Timing(), LineTiming::ByUser);
        EXPECT_EQ(progress.State(), c.state);
        if (c.state == CallState::Ended) {
            EXPECT_EQ(progress.EndedHow(), CallEnd::NotPlaced);
            EXPECT_EQ(progress.Message(), PhoneAppRefusalText(c.word));
        }
        ASSERT_EQ(telephony.requests.size(), 1u);
        EXPECT_EQ(telephony.requests[0].destAddress, "1234\t5678");
        EXPECT_TRUE(events.empty()) << "no serial port is touched";
    }
}

// A line is found, not dialled: the caller starts the call and follows it.
TEST_F(DialRequestTest, ALineIsFoundByItsExactNameInTheSourcesOrder)
{
    const DialRequestResult modem = Run("0123", "Acme Voice 4G (7518)");
    EXPECT_EQ(modem.outcome, DialOutcome::OnLine);
    EXPECT_EQ(modem.line, modems.Line("Acme Voice 4G (7518)"));
    EXPECT_EQ(modem.lineName, "Acme Voice 4G (7518)");
    EXPECT_EQ(modem.dialerLine, nullptr);
    EXPECT_FALSE(DialRefused(modem.outcome));
    EXPECT_TRUE(modems.Line("Acme Voice 4G (7518)")->dialled.empty());

    // The same name in two sources: the first source's line.
    modems.Add("SIP (baresip)");
    EXPECT_EQ(Run("0123", "SIP (baresip)").line, sip.Line("SIP (baresip)"));
    // A line named like a fixed item never takes its place.
    modems.Add("COM3");
    const DialRequestResult com3 = Run("0123", "COM3");
    EXPECT_NE(com3.dialerLine, nullptr);
    EXPECT_EQ(com3.line, com3.dialerLine.get());
    EXPECT_TRUE(modems.Line("COM3")->dialled.empty());
    // A line that left is not found.
    modems.Remove("Acme Voice 4G (7518)");
    EXPECT_EQ(Run("0123", "Acme Voice 4G (7518)").outcome, DialOutcome::PortNotSet);
    EXPECT_TRUE(events.empty()) << "the request itself dials nothing";
}

// COMn whose device a line holds (ModemManager drives the modem behind it):
// nothing is written to it, and the message names the line to choose.
TEST_F(DialRequestTest, APortALineHoldsIsNotWrittenTo)
{
    ports.devices["COM3"] = "/dev/ttyUSB2";
    ports.devices["COM4"] = "/dev/ttyS3";
    modems.holds["/dev/ttyUSB2"] = "Acme Voice 4G (7518)";

    const DialRequestResult held = Run("0123", "COM3");
    EXPECT_EQ(held.outcome, DialOutcome::PortHeldByLine);
    EXPECT_TRUE(DialRefused(held.outcome));
    EXPECT_EQ(held.lineName, "Acme Voice 4G (7518)");
    EXPECT_EQ(DialRefusalText(held),
        "COM3 is the modem \"Acme Voice 4G (7518)\", which the system's modem manager drives: Tellaro does "
        "not "
        "write to its port. Choose \"Acme Voice 4G (7518)\" in the port box to dial with it.");
    EXPECT_TRUE(events.empty());

    // Another port, and one whose device nothing is known of, dial as ever.
    EXPECT_NE(Run("0123", "COM4").dialerLine, nullptr);
    EXPECT_NE(Run("0123", "COM1").dialerLine, nullptr);
    // The phone app has no port to hold.
    EXPECT_NE(Run("0123", "Phone app").dialerLine, nullptr);

    // The message is in UTF-8 whatever the line's name holds.
    modems.holds["/dev/ttyUSB2"] = "Caf\xe9 (0001)";
    EXPECT_NE(DialRefusalText(Run("0123", "COM3")).find("\"Caf\xc3\xa9 (0001)\""), std::string::npos);
}

TEST_F(DialRequestTest, WithoutSourcesTheFixedItemsAreAll)
{
    sources.clear();
    ports.devices["COM3"] = "/dev/ttyUSB2";
    modems.holds["/dev/ttyUSB2"] = "Acme Voice 4G (7518)";
    EXPECT_NE(Run("0123", "COM3").dialerLine, nullptr);
    EXPECT_EQ(Run("0123", "Acme Voice 4G (7518)").outcome, DialOutcome::PortNotSet);
}

} // namespace

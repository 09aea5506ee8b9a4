#include "FakeDialerLayers.h"
#include "dialer/DialRequest.h"
#include "dialer/DialerMessages.h"
#include "support/FakeCallLineSource.h"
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
// to the phone app or a line, and the dialer's result word stays unset.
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
        EXPECT_FALSE(DialOpensCallWindow(result.outcome));
        EXPECT_EQ(DialRefusalText(result), r.message);
        EXPECT_EQ(DialResultWord(result.outcome), "");
        EXPECT_EQ(result.line, nullptr);
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(telephony.requests.empty());
        EXPECT_TRUE(sip.Line("SIP (baresip)")->dialled.empty());
        EXPECT_TRUE(modems.Line("Acme Voice 4G (7518)")->dialled.empty());
    }
}

TEST_F(DialRequestTest, TheModemIsDialledThroughTheChosenPort)
{
    struct Case
    {
        const char* what;
        AnsiString port;
        bool opens;
        bool writes;
        DialOutcome outcome;
        const char* word;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { "dialled", "COM3", true, true, DialOutcome::ModemDialled, "OK",
            { "open COM3", "write ATDT0123\r\n", "box " + DialerPickUpText(dlEnglish), "write ATH\r\n",
                "close" } },
        { "COM1 is the first", "COM1", true, true, DialOutcome::ModemDialled, "OK",
            { "open COM1", "write ATDT0123\r\n", "box " + DialerPickUpText(dlEnglish), "write ATH\r\n",
                "close" } },
        { "the port does not open", "COM4", false, true, DialOutcome::ModemPortNotOpened, "COMOPENERROR",
            { "open COM4", "box Unable to open COM4" } },
        { "the modem takes nothing", "COM2", true, false, DialOutcome::ModemDialFailed, "DIALERROR",
            { "open COM2", "write ATDT0123\r\n", "box " + DialerDialFailureText(dlEnglish), "close" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        ports.opens = c.opens;
        ports.writesSucceed = c.writes;
        const DialRequestResult result = Run("0123", c.port);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(DialResultWord(result.outcome), c.word);
        EXPECT_TRUE(DialOpensCallWindow(result.outcome)) << "the user times a failed dial by hand";
        EXPECT_FALSE(DialRefused(result.outcome));
        EXPECT_EQ(events, c.events);
        EXPECT_TRUE(telephony.requests.empty());
    }
}

TEST_F(DialRequestTest, ThePhoneAppsReplyIsTheOutcome)
{
    struct Case
    {
        long reply;
        DialOutcome outcome;
        const char* word;
        bool opensCallWindow;
    };
    const Case cases[] = {
        { TapiReplyOk, DialOutcome::PhoneAppTookCall, "TapiConnected", true },
        { TapiReplyNoRequestRecipient, DialOutcome::PhoneAppMissing, "TapiNotAvailable", false },
        { TapiReplyRequestQueueFull, DialOutcome::PhoneAppBusy, "TapiFull", false },
        { TapiReplyInvalidDestAddress, DialOutcome::PhoneAppRefusedNumber, "TapiInvalidAddress", false },
        { -99, DialOutcome::PhoneAppDidNotAnswer, "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        telephony.reply = c.reply;
        telephony.requests.clear();
        // The phone app's own hand-off checks the number (control characters
        // included): the request passes it on as it is.
        const DialRequestResult result = Run("1234\t5678", "Phone app", "1234");
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(DialResultWord(result.outcome), c.word);
        EXPECT_EQ(DialOpensCallWindow(result.outcome), c.opensCallWindow);
        EXPECT_FALSE(DialRefused(result.outcome));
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
    EXPECT_EQ(DialResultWord(modem.outcome), "") << "a line's progress, not a word, says how the call goes";
    EXPECT_FALSE(DialOpensCallWindow(modem.outcome)) << "only once the line started the call";
    EXPECT_FALSE(DialRefused(modem.outcome));
    EXPECT_TRUE(modems.Line("Acme Voice 4G (7518)")->dialled.empty());

    // The same name in two sources: the first source's line.
    modems.Add("SIP (baresip)");
    EXPECT_EQ(Run("0123", "SIP (baresip)").line, sip.Line("SIP (baresip)"));
    // A line named like a fixed item never takes its place.
    modems.Add("COM3");
    EXPECT_EQ(Run("0123", "COM3").outcome, DialOutcome::ModemDialled);
    EXPECT_TRUE(modems.Line("COM3")->dialled.empty());
    // A line that left is not found.
    modems.Remove("Acme Voice 4G (7518)");
    EXPECT_EQ(Run("0123", "Acme Voice 4G (7518)").outcome, DialOutcome::PortNotSet);
    EXPECT_EQ(events.size(), 5u) << "only the COM3 dial touched a port";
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
    EXPECT_EQ(Run("0123", "COM4").outcome, DialOutcome::ModemDialled);
    EXPECT_EQ(Run("0123", "COM1").outcome, DialOutcome::ModemDialled);
    // The phone app has no port to hold.
    EXPECT_EQ(Run("0123", "Phone app").outcome, DialOutcome::PhoneAppTookCall);

    // The message is in UTF-8 whatever the line's name holds.
    modems.holds["/dev/ttyUSB2"] = "Caf\xe9 (0001)";
    EXPECT_NE(DialRefusalText(Run("0123", "COM3")).find("\"Caf\xc3\xa9 (0001)\""), std::string::npos);
}

TEST_F(DialRequestTest, WithoutSourcesTheFixedItemsAreAll)
{
    sources.clear();
    ports.devices["COM3"] = "/dev/ttyUSB2";
    modems.holds["/dev/ttyUSB2"] = "Acme Voice 4G (7518)";
    EXPECT_EQ(Run("0123", "COM3").outcome, DialOutcome::ModemDialled);
    EXPECT_EQ(Run("0123", "Acme Voice 4G (7518)").outcome, DialOutcome::PortNotSet);
}

} // namespace

/*
 * Places calls through a TDialer built on fake boxes, serial ports and telephony, then checks the
 * result word, the boxes shown and the order of what happened. In direct mode a call goes from an
 * optional confirmation to opening the port, the dial write, the pick-up box, the hang-up write
 * and the close. The ports fake and the fixture's box hook add to one shared event list, so port
 * traffic and boxes can be compared in order. In telephony mode the number is handed over as a
 * request, with no box and no port. The language tests at the end run the direct path once per
 * language.
 */
#include "dialer/Dialer.h"
#include "dialer/DialerMessages.h"
#include "support/FakeDialerLayers.h"
#include "support/FakeMessageBoxes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tellaro;
using tellaro::test::FakeMessageBoxes;
using tellaro::test::FakeSerialPortOpener;
using tellaro::test::FakeTelephony;
using ::testing::ElementsAre;

namespace {

class DialerTest : public ::testing::Test
{
protected:
    // Mode, Confirm and Language keep their starting values, so a test that changes nothing dials
    // directly on COM3, in English, without a confirmation box.
    DialerTest()
    {
        dialer.DialCommand = "ATDT";
        dialer.NumberToDial = "01234567";
        dialer.ComPort = dpCOM3;
        // Boxes go into the same list as the port traffic, which is what lets a test see a box
        // between two writes. A test that sets its own onShow gets no box entries in events.
        boxes.onShow = [this](const FakeMessageBoxes::Shown& box) { events.push_back("box " + box.text); };
    }

    // Members are built in the order they are declared: the list must come before the ports fake
    // that is given it, and the three fakes before the dialer that uses them.
    std::vector<std::string> events;
    FakeMessageBoxes boxes;
    FakeSerialPortOpener ports { events };
    FakeTelephony telephony;
    TDialer dialer { boxes, ports, telephony };
};

TEST(DialerEnumerations, OrdinalsAndStartingValues)
{
    // Checked at compile time: a reordered or inserted enumerator stops the build instead of
    // changing which port or language a stored number selects.
    static_assert(dpCOM1 == 0 && dpCOM2 == 1 && dpCOM3 == 2 && dpCOM4 == 3);
    static_assert(
        dlEnglish == 0 && dlDutch == 1 && dlGerman == 2 && dlFrench == 3 && dlItalian == 4 && dlSpanish == 5);
    static_assert(mDirect == 0 && mTapi == 1);
    static_assert(sizeof(TComPort) == 1 && sizeof(TLanguage) == 1 && sizeof(TMode) == 1);

    FakeMessageBoxes boxes;
    std::vector<std::string> events;
    FakeSerialPortOpener ports { events };
    FakeTelephony telephony;
    // Built apart from the fixture, whose constructor already sets the dial command, number and
    // port and so would hide the starting values.
    const TDialer dialer { boxes, ports, telephony };
    EXPECT_EQ(dialer.ComPort, dpCOM1);
    EXPECT_FALSE(dialer.Confirm);
    EXPECT_EQ(dialer.NumberToDial, "");
    EXPECT_EQ(dialer.Language, dlEnglish);
    EXPECT_EQ(dialer.DialCommand, "");
    EXPECT_EQ(dialer.Mode, mDirect);
}

TEST_F(DialerTest, DialsThenHangsUpOnlyAfterThePickUpBoxIsClosed)
{
    AnsiString result;
    dialer.PlaceCall(result);

    EXPECT_EQ(result, "OK");
    // ElementsAre compares the whole list, so an extra or missing step fails as well as a wrong
    // order. ATH standing after the box shows that the line is held until the user has closed it.
    EXPECT_THAT(events,
        ElementsAre("open COM3", "write ATDT01234567\r\n", "box Pick up phone and click OK", "write ATH\r\n",
            "close"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].typed);
    EXPECT_EQ(boxes.shown[0].type, MsgDlgType::Information);
    EXPECT_EQ(boxes.shown[0].buttons, unsigned { mbOK });
}

TEST_F(DialerTest, ResultIsOkEvenWhenTheHangUpWriteFails)
{
    // The flag changes while the pick-up box is up, after the dial write has succeeded and before
    // the hang-up write, so only ATH fails. The call already counts as dialled, and the port must
    // still be closed.
    boxes.onShow = [this](const FakeMessageBoxes::Shown&) { ports.writesSucceed = false; };
    AnsiString result;
    dialer.PlaceCall(result);
    EXPECT_EQ(result, "OK");
    EXPECT_EQ(ports.openPorts, 0);
}

TEST_F(DialerTest, EachPortOpensItsOwnName)
{
    const std::pair<TComPort, const char*> cases[] = { { dpCOM1, "open COM1" }, { dpCOM2, "open COM2" },
        { dpCOM3, "open COM3" }, { dpCOM4, "open COM4" } };
    for (const auto& [port, expected] : cases) {
        // The list grows with each call. Emptied here, its first entry is this round's open, since
        // no confirmation box comes before it.
        events.clear();
        dialer.ComPort = port;
        AnsiString result;
        dialer.PlaceCall(result);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), expected);
    }
}

TEST_F(DialerTest, EmptyNumberSendsTheDialCommandAlone)
{
    dialer.NumberToDial = "";
    AnsiString result;
    dialer.PlaceCall(result);
    EXPECT_EQ(result, "OK");
    // Entry 0 is the open and entry 1 the dial write: ATDT, nothing for the number, then the line
    // end.
    EXPECT_EQ(events.at(1), "write ATDT\r\n");
}

TEST_F(DialerTest, NumberBytesGoToTheModemUnchangedButTheBoxShowsThemAsUnicode)
{
    // The byte E9 is é in the single-byte Western code page. The modem must get that one byte,
    // while the box text holds the same letter in UTF-8.
    dialer.NumberToDial = "0123\xE9";
    dialer.Confirm = true;
    dialer.Language = dlFrench;
    AnsiString result;
    dialer.PlaceCall(result);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "Composer le numéro 0123é ?");
    // With Confirm on, entry 0 is the confirmation box, 1 the open and 2 the write.
    EXPECT_EQ(events.at(2), "write ATDT0123\xE9\r\n");
}

TEST_F(DialerTest, ConfirmationStopsOnlyOnNo)
{
    struct Case
    {
        ModalResult answer;
        bool dials;
    };
    const Case cases[] = {
        { ModalResult::No, false }, // the No button, and Esc (which the box layer answers with No)
        { ModalResult::Yes, true }, // Yes, the default button
        { ModalResult::Cancel, true }, // the close box
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        events.clear();
        boxes.shown.clear();
        // One answer is given although a dialled call shows two boxes: the confirmation comes
        // first and is the one under test.
        boxes.answers = { c.answer };
        dialer.Confirm = true;
        // A call stopped at the confirmation writes no result word, so the caller's old text must
        // survive. The marker tells that apart from an empty word.
        AnsiString result = "untouched";
        dialer.PlaceCall(result);

        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown[0].type, MsgDlgType::Confirm);
        EXPECT_EQ(boxes.shown[0].buttons, unsigned { mbYes | mbNo });
        EXPECT_EQ(boxes.shown[0].text, "About to dial the number 01234567. Are you sure?");
        if (c.dials) {
            EXPECT_EQ(result, "OK");
            EXPECT_EQ(boxes.shown.size(), 2u);
            EXPECT_EQ(events.at(1), "open COM3");
        } else {
            EXPECT_EQ(result, "untouched");
            EXPECT_EQ(boxes.shown.size(), 1u);
            // The single event is the confirmation box itself.
            EXPECT_EQ(events.size(), 1u) << "no port may be opened";
        }
    }
}

TEST_F(DialerTest, PortThatCannotBeOpenedGivesThePortMessage)
{
    ports.opens = false;
    dialer.ComPort = dpCOM2;
    AnsiString result;
    dialer.PlaceCall(result);

    EXPECT_EQ(result, "COMOPENERROR");
    // Without an open port there is nothing to write or close, so the list ends with the box.
    EXPECT_THAT(events, ElementsAre("open COM2", "box Unable to open COM2"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, MsgDlgType::Error);
    EXPECT_EQ(boxes.shown[0].buttons, unsigned { mbOK });
}

TEST_F(DialerTest, FailedDialWriteGivesDialErrorAndClosesThePort)
{
    ports.writesSucceed = false;
    AnsiString result;
    dialer.PlaceCall(result);

    EXPECT_EQ(result, "DIALERROR");
    // After a failed dial write no ATH follows, but the port was opened and so is closed, once the
    // box has been answered.
    EXPECT_THAT(
        events, ElementsAre("open COM3", "write ATDT01234567\r\n", "box Unable to dial number", "close"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, MsgDlgType::Error);
    EXPECT_EQ(boxes.shown[0].buttons, unsigned { mbOK });
}

TEST_F(DialerTest, PortIsClosedWhenTheBoxLayerThrows)
{
    // Confirm is off, so the first box to throw is the pick-up box, at a moment when the port is
    // open. The exception must reach the caller and the port must be released on the way out.
    boxes.onShow = [](const FakeMessageBoxes::Shown&) { throw std::runtime_error("box failed"); };
    AnsiString result;
    EXPECT_THROW(dialer.PlaceCall(result), std::runtime_error);
    EXPECT_EQ(ports.openPorts, 0);
}

TEST_F(DialerTest, TelephonyResultWords)
{
    struct Case
    {
        long reply;
        const char* word;
    };
    // The four known replies have a word of their own; other values, positive or negative, leave
    // the caller's text as it was.
    const Case cases[] = {
        { TapiReplyOk, "TapiConnected" },
        { TapiReplyNoRequestRecipient, "TapiNotAvailable" },
        { TapiReplyRequestQueueFull, "TapiFull" },
        { TapiReplyInvalidDestAddress, "TapiInvalidAddress" },
        { -1, "untouched" },
        { -5, "untouched" },
        { 1, "untouched" },
    };
    dialer.Mode = mTapi;
    // Telephony mode pays no heed to these.
    dialer.Confirm = true;
    dialer.Language = dlGerman;
    dialer.ComPort = dpCOM4;
    dialer.DialCommand = "ATDP";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        telephony.reply = c.reply;
        // Emptied in each round so that the count of one below means exactly one hand-over for
        // this reply.
        telephony.requests.clear();
        AnsiString result = "untouched";
        dialer.PlaceCall(result);
        EXPECT_EQ(result, c.word);
        ASSERT_EQ(telephony.requests.size(), 1u);
        EXPECT_EQ(telephony.requests[0].destAddress, "01234567");
        EXPECT_EQ(telephony.requests[0].appName, "TDialer");
        EXPECT_EQ(telephony.requests[0].calledParty, "");
        EXPECT_EQ(telephony.requests[0].comment, "");
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(events.empty()) << "no port may be opened";
}

TEST_F(DialerTest, TelephonyRefusesANumberLongerThanEightyCharactersInsteadOfCuttingIt)
{
    dialer.Mode = mTapi;
    // Eighty characters is the longest number that is still handed over, and it must arrive whole.
    dialer.NumberToDial = std::string(80, '5');
    AnsiString result;
    dialer.PlaceCall(result);
    EXPECT_EQ(result, "TapiConnected");
    ASSERT_EQ(telephony.requests.size(), 1u);
    EXPECT_EQ(telephony.requests[0].destAddress, std::string(80, '5'));

    // At 81 characters the word comes from the dialer itself: the count below stays at the one
    // request of the first call.
    dialer.NumberToDial = std::string(81, '5');
    dialer.PlaceCall(result);
    EXPECT_EQ(result, "TapiInvalidAddress");
    EXPECT_EQ(telephony.requests.size(), 1u) << "the service must not see the long number";
    EXPECT_TRUE(boxes.shown.empty());
}

// Every message, in every language, reaches the right box.
struct LanguageCase
{
    TLanguage language;
    const char* confirm;
    const char* port;
    const char* pickUp;
    const char* dialFailure;
};

// Joins the dialer fixture with a test parameter, so each language starts from a fresh dialer and
// fresh fakes.
class DialerLanguageTest : public DialerTest, public ::testing::WithParamInterface<LanguageCase>
{
};

TEST_P(DialerLanguageTest, MessagesInTheChosenLanguage)
{
    const LanguageCase& c = GetParam();
    dialer.Language = c.language;
    dialer.Confirm = true;
    dialer.NumberToDial = "0123";
    AnsiString result;

    dialer.PlaceCall(result); // confirmation, pick-up
    ports.writesSucceed = false;
    dialer.PlaceCall(result); // confirmation, dial failure
    // Writes are still set to fail here, but the open is tried first, so the port message is the
    // one shown.
    ports.opens = false;
    dialer.PlaceCall(result); // confirmation, port message

    // Three calls with two boxes each: even places hold the confirmations, odd places what became
    // of the call.
    ASSERT_EQ(boxes.shown.size(), 6u);
    for (int i : { 0, 2, 4 })
        EXPECT_EQ(boxes.shown[i].text, c.confirm);
    EXPECT_EQ(boxes.shown[1].text, c.pickUp);
    EXPECT_EQ(boxes.shown[3].text, c.dialFailure);
    EXPECT_EQ(boxes.shown[5].text, c.port);
}

// The names of the tests end in the language's ordinal, so Dutch runs as 1. COM3 in the port texts
// is the fixture's port.
INSTANTIATE_TEST_SUITE_P(AllSix, DialerLanguageTest,
    ::testing::Values(LanguageCase { dlEnglish, "About to dial the number 0123. Are you sure?",
                          "Unable to open COM3", "Pick up phone and click OK", "Unable to dial number" },
        LanguageCase { dlDutch, "Weet u zeker dat u nummer 0123 wilt kiezen ?", "Kan COM3 niet openen",
            "Pak de telefoon op", "Kan dit nummer niet kiezen" },
        LanguageCase { dlGerman, "Wollen Sie die Nummer 0123 wählen ?",
            "Fehler beim Ansprechen des COM COM3 Ports. Bitte überprüfen Sie, ob das Modem richtig "
            "angeschlossen ist und ob keine weitere Kommunikationssoftware aktiv ist.",
            "Nummer gewählt - Bitte nehmen Sie den Hörer ab und klicken dann auf OK",
            "Kann die angegebene Nummer nicht erreichen !" },
        LanguageCase { dlFrench, "Composer le numéro 0123 ?", "Echec à l'ouverture de COM3",
            "Décrochez puis cliquez sur OK", "Impossible de composer le numéro demandé" },
        LanguageCase { dlItalian, "Comporre il numero 0123 ?", "Impossibile aprire la porta COM3",
            "Alza e clicca su OK", "Impossibile comporre il numero chiesto" },
        LanguageCase { dlSpanish, "¿ Marcar el número 0123 ?", "Imposible abrir el puerto COM3",
            "Descuelgue y haga clic en el botón OK", "Imposible marcar el número solicitado" }),
    [](const auto& info) { return std::to_string(static_cast<int>(info.param.language)); });

TEST(DialerMessages, LanguageOutsideTheSixSpeaksEnglish)
{
    // 6 is the first value after dlSpanish, which is 5; the 200 below is one far outside.
    EXPECT_EQ(DialerPickUpText(static_cast<TLanguage>(6)), "Pick up phone and click OK");
    EXPECT_EQ(DialerPortText(static_cast<TLanguage>(200), "COM1"), "Unable to open COM1");
}

} // namespace

#include "support/ModemDialFixture.h"

#include <QTest>

#include <filesystem>

using namespace tellaro;
using tellaro::test::ModemDialFixture;

namespace {

// Dialling from the main window, with a pseudo-terminal linked as "COM3"
// standing in for the modem and the dialer's boxes answered by the test.
class DialRequestTest : public ModemDialFixture
{
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << tellaro::test::PseudoModem::MissingReason;
#endif
        folder.Write("rates.dat", "6\r\n3\r\n2\r\n12\r\n0\r\n");
        folder.Write("rates2.dat", "4\r\n2\r\n1\r\n9\r\n0\r\n");
        folder.Write("settings.dat", "1234\r\nNTL\r\nF\r\nCOM3\r\n");
        MakeBook({ { "Alice", "555" } });
        Start();
        // What the modem had received when the pick-up box was shown.
        boxes.onShow = [this](const auto& box) {
            if (box.text == "Pick up phone and click OK")
                atPickUp = modem.Received(std::string("ATDT\r\n").size() + data.DialNumber.size());
        };
    }

    void SetNumber(const char* number)
    {
        Main<QLineEdit>("DBNumber")->setText(QString::fromLatin1(number));
    }

    // Waits for exactly as many bytes as the expected text holds: a count
    // one too many would wait out the modem's whole time limit.
    void ExpectReceived(const std::string& expected)
    {
        EXPECT_EQ(modem.Received(expected.size()), expected);
    }

    std::string atPickUp;
};

TEST_F(DialRequestTest, TheEntryIsDialledAndTheCallWindowTakesOver)
{
    EXPECT_EQ(Main<QLineEdit>("DBNumber")->text(), QStringLiteral("555"));
    clock.now.Hour = 9;
    Dial();
    EXPECT_EQ(atPickUp, "ATDT555\r\n") << "the hang-up comes only after the pick-up box";
    ExpectReceived("ATDT555\r\nATH\r\n");
    EXPECT_EQ(data.DialHour, 9);
    EXPECT_EQ(data.CurrentRate, 6.0);
    EXPECT_EQ(data.DialResult, "OK");
    EXPECT_EQ(data.CallName, "Alice");
    EXPECT_EQ(data.LogNumber, "555");
    EXPECT_EQ(main->StatusText(), QStringLiteral("Dialing... 555"));
    EXPECT_TRUE(Switched());
    EXPECT_TRUE(response->Counting());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "Pick up phone and click OK" });
}

TEST_F(DialRequestTest, TheCarrierPrefixGoesInFrontOfTheDialledAndTheLoggedNumber)
{
    Main<QCheckBox>("NTLcheck")->click();
    SetNumber("5678");
    clock.now.Hour = 20;
    Dial();
    ExpectReceived("ATDT12345678\r\nATH\r\n");
    EXPECT_EQ(data.CurrentRate, 2.0) << "the carrier's evening rate";
    EXPECT_EQ(data.LogNumber, "12345678");
    EXPECT_EQ(data.DialNumber, "12345678");
    Call<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n12345678,Alice,0.000,12/15/26\r\n");
}

TEST_F(DialRequestTest, UnpostedTextInTheFieldsIsWhatIsDialled)
{
    Main<QLineEdit>("DBName")->setText(QStringLiteral("Bob"));
    SetNumber("777");
    Dial();
    ExpectReceived("ATDT777\r\nATH\r\n");
    EXPECT_EQ(data.CallName, "Bob");
}

struct Refusal
{
    const char* what;
    const char* rates; // rates.dat, or nullptr to keep the fixture's
    const char* number;
    const char* port;
    bool weekendAndMobile;
    double previousRate;
    std::vector<std::string> shown;
    std::vector<std::string> errors;
    bool switched;
};

class DialRefusalTest : public DialRequestTest, public ::testing::WithParamInterface<Refusal>
{
};

TEST_P(DialRefusalTest, NothingIsDialled)
{
    const Refusal& r = GetParam();
    if (r.rates) {
        folder.Write("rates.dat", r.rates);
        main->LoadRates();
    }
    SetNumber(r.number);
    Main<QComboBox>("MyComPortCb")->setCurrentText(QString::fromLatin1(r.port));
    data.CurrentRate = r.previousRate;
    if (r.weekendAndMobile) {
        // The boxes themselves prevent this; set both behind their backs.
        auto* weekend = Main<QCheckBox>("WeekendRb");
        auto* mobile = Main<QCheckBox>("MobileRb");
        mobile->setChecked(true);
        weekend->blockSignals(true);
        weekend->setChecked(true);
        weekend->blockSignals(false);
    }
    Dial();
    EXPECT_EQ(boxes.Texts(), r.shown);
    EXPECT_EQ(boxes.errors, r.errors);
    EXPECT_EQ(modem.Received(), "");
    EXPECT_TRUE(desktop.uris.empty()) << "nor handed to the phone app";
    EXPECT_EQ(Switched(), r.switched);
    EXPECT_TRUE(main->StatusText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, DialRefusalTest,
    ::testing::Values(Refusal { "rate not a number", "6x\r\n6x\r\n6x\r\n6x\r\n0\r\n", "555", "COM3", false, 0,
                          { "'6x' is not a valid floating point value." },
                          { "'6x' is not a valid floating point value." }, false },
        Refusal { "rate too large to store", "1e400\r\n1e400\r\n1e400\r\n1e400\r\n0\r\n", "555", "COM3",
            false, 0, { "Floating point overflow." }, { "Floating point overflow." }, false },
        Refusal { "rate zero", "0\r\n0\r\n0\r\n0\r\n0\r\n", "555", "COM3", false, 0,
            { "Phone Rate Not Specified, Please Report Error" }, {}, false },
        Refusal { "empty number", nullptr, "", "COM3", false, 0, {}, {}, false },
        Refusal { "weekend and mobile, no earlier rate", nullptr, "555", "COM3", true, 0,
            { "You cannot have ", "Phone Rate Not Specified, Please Report Error" }, {}, false },
        Refusal { "number equal to the prefix", nullptr, "1234", "COM3", false, 0,
            { "No Phone Number Found" }, {}, false },
        Refusal { "port in lower case", nullptr, "555", "com3", false, 0, { "Com Port Not Set Correctly" },
            {}, false },
        Refusal { "port not one of the four", nullptr, "555", "COM9", false, 0,
            { "Com Port Not Set Correctly" }, {}, false },
        // A second modem command hidden behind a carriage return (auto-answer).
        Refusal { "number with a control character", nullptr, "0123\rATS0=1\r", "COM3", false, 0,
            { ui::TMainForm::NumberWithControlCharacterMessage }, {}, false },
        Refusal { "phone app in lower case", nullptr, "555", "phone app", false, 0,
            { "Com Port Not Set Correctly" }, {}, false }),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The port box keeps what is typed, letter for letter: the port table is
// exact, so "com3" must reach the dial request as "com3" and be refused.
TEST_F(DialRequestTest, ThePortBoxKeepsExactlyWhatIsTyped)
{
    auto* port = Main<QComboBox>("MyComPortCb");
    struct Case
    {
        const char* typed;
        Qt::Key leaveWith;
    };
    for (const Case& c : { Case { "com3", Qt::Key_Tab }, Case { "com3", Qt::Key_Return },
             Case { "COM", Qt::Key_Tab }, Case { "Com4", Qt::Key_Enter },
             Case { "phone app", Qt::Key_Return }, Case { "Phone", Qt::Key_Tab } }) {
        SCOPED_TRACE(std::string(c.typed) + (c.leaveWith == Qt::Key_Tab ? ", then Tab" : ", then Enter"));
        port->setFocus();
        port->lineEdit()->selectAll();
        QTest::keyClick(port->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(port->lineEdit(), QString::fromLatin1(c.typed));
        QTest::keyClick(port->lineEdit(), c.leaveWith);
        port->clearFocus();
        EXPECT_EQ(port->currentText(), QString::fromLatin1(c.typed));
        EXPECT_EQ(main->PortText(), c.typed);
    }

    boxes.shown.clear();
    Dial();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "Com Port Not Set Correctly" });
    EXPECT_EQ(modem.Received(), "");

    // Choosing from the list still works.
    port->setCurrentIndex(2);
    EXPECT_EQ(main->PortText(), "COM3");
    Dial();
    ExpectReceived("ATDT555\r\nATH\r\n");
}

// Enter presses the focused button, as Space does; Enter elsewhere presses none.
TEST_F(DialRequestTest, EnterPressesTheFocusedButtonOnly)
{
    QTest::keyClick(Main<QLineEdit>("DBNumber"), Qt::Key_Return);
    QTest::keyClick(Main<QComboBox>("MyComPortCb")->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(boxes.shown.empty()) << "nothing was dialled";
    EXPECT_EQ(modem.Received(), "");

    QTest::keyClick(Main<QPushButton>("Dial"), Qt::Key_Enter, Qt::KeypadModifier);
    ExpectReceived("ATDT555\r\nATH\r\n");
    ASSERT_TRUE(Switched());

    // The call window: Enter on Stop Timer & Return finishes the call.
    QTest::keyClick(Call<QPushButton>("ReturnBtn"), Qt::Key_Return);
    EXPECT_FALSE(response->isVisible());
    EXPECT_TRUE(folder.Exists("Log.txt"));

    // After a dial whose result is not "OK" the count waits for Start Timer:
    // Enter starts it.
    ShowCall("DIALERROR");
    ASSERT_FALSE(response->Counting());
    QTest::keyClick(Call<QPushButton>("StartBtn"), Qt::Key_Return);
    EXPECT_TRUE(response->Counting());
}

TEST_F(DialRequestTest, WeekendAndMobileTogetherDialAtThePreviousRate)
{
    auto* weekend = Main<QCheckBox>("WeekendRb");
    Main<QCheckBox>("MobileRb")->setChecked(true);
    weekend->blockSignals(true);
    weekend->setChecked(true);
    weekend->blockSignals(false);
    data.CurrentRate = 7.5;
    Dial();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string> { "You cannot have ", "Pick up phone and click OK" }));
    EXPECT_EQ(data.CurrentRate, 7.5);
    ExpectReceived("ATDT555\r\nATH\r\n");
}

TEST_F(DialRequestTest, APortThatCannotBeOpenedStillOpensTheCallWindowStopped)
{
    folder.Write("not-a-device", "");
    std::filesystem::create_symlink(folder.File("not-a-device"), folder.File("COM4"));
    Main<QComboBox>("MyComPortCb")->setCurrentText(QStringLiteral("COM4"));
    Dial();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Unable to open COM4");
    EXPECT_EQ(boxes.shown[0].type, MsgDlgType::Error);
    EXPECT_EQ(data.DialResult, "COMOPENERROR");
    EXPECT_EQ(main->StatusText(), QStringLiteral("Dialing... 555"));
    EXPECT_TRUE(Switched());
    EXPECT_FALSE(response->Counting());
}

TEST_F(DialRequestTest, AModemThatTakesNothingGivesDialErrorAndTheCallWindowStopped)
{
    modem.HoldSending();
    Dial();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Unable to dial number");
    EXPECT_EQ(data.DialResult, "DIALERROR");
    EXPECT_TRUE(Switched());
    EXPECT_FALSE(response->Counting());
}

} // namespace

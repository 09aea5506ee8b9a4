#include "core/Errors.h"
#include "core/Rates.h"

#include "support/ChildProcess.h"
#include "support/FakeCallOptions.h"
#include "support/FakeMessageBoxes.h"
#include "support/HeldWithoutSharing.h"
#include "support/TempFolder.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tellaro {
namespace {

using test::FakeCallOptions;
using test::FakeMessageBoxes;
using test::TempFolder;

using RateTable = std::array<AnsiString, 5>;

RateTable RatesOf(const TCallData& data)
{
    return { data.DayRate, data.EveningRate, data.WeekendRate, data.MobileRate, data.MinimumCharge };
}

void SetRates(TCallData& data, const RateTable& rates)
{
    data.DayRate = rates[0];
    data.EveningRate = rates[1];
    data.WeekendRate = rates[2];
    data.MobileRate = rates[3];
    data.MinimumCharge = rates[4];
}

const RateTable OldRates { "old day", "old evening", "old weekend", "old mobile", "old minimum" };

// ---- Reading a rate file ----

struct RateFileCase
{
    const char* name;
    std::string content;
    RateTable expected;
};

void PrintTo(const RateFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class RateFileTest : public ::testing::TestWithParam<RateFileCase>
{
};

TEST_P(RateFileTest, ReadsTheFirstFiveLines)
{
    const RateFileCase& c = GetParam();
    TempFolder folder;
    folder.Write("rates.dat", c.content);
    TCallData data;
    SetRates(data, OldRates);

    LoadRates(folder.Path(), false, data);

    EXPECT_EQ(RatesOf(data), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, RateFileTest,
    ::testing::Values(RateFileCase { "FiveLines", "1.5\r\n0.75\r\n0.5\r\n12.25\r\n5\r\n",
                          { "1.5", "0.75", "0.5", "12.25", "5" } },
        RateFileCase {
            "NoLineEndAtTheEnd", "1.5\r\n0.75\r\n0.5\r\n12.25\r\n5", { "1.5", "0.75", "0.5", "12.25", "5" } },
        RateFileCase { "LinesAfterTheFifthAreIgnored", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n",
            { "1", "2", "3", "4", "5" } },
        // A missing line is read as empty: the old value does not stay.
        RateFileCase {
            "FourLinesLeaveTheMinimumChargeEmpty", "1\r\n2\r\n3\r\n4\r\n", { "1", "2", "3", "4", "" } },
        RateFileCase { "EmptyFile", "", { "", "", "", "", "" } },
        RateFileCase { "LineFeedsOnlyReadAsOneLine", "1.5\n0.75\n0.5\n12.25\n5\n",
            { "1.5\n0.75\n0.5\n12.25\n5\n", "", "", "", "" } },
        RateFileCase {
            "BlanksAreKept", " 1.5\r\n0.75 \r\n\r\n12\r\n5\r\n", { " 1.5", "0.75 ", "", "12", "5" } },
        RateFileCase { "CtrlZEndsTheData", "1\r\n2\x1a\r\n3\r\n", { "1", "2", "", "", "" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadRates, TheCarrierBoxChoosesTheFile)
{
    TempFolder folder;
    folder.Write("rates.dat", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    folder.Write("rates2.dat", "10\r\n20\r\n30\r\n40\r\n50\r\n");
    TCallData data;

    LoadRates(folder.Path(), true, data);
    EXPECT_EQ(RatesOf(data), (RateTable { "10", "20", "30", "40", "50" }));

    LoadRates(folder.Path(), false, data);
    EXPECT_EQ(RatesOf(data), (RateTable { "1", "2", "3", "4", "5" }));
}

TEST(LoadRates, SwitchingToACarrierWithoutARateFileKeepsTheOtherCarriersRates)
{
    TempFolder folder;
    folder.Write("rates.dat", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    TCallData data;
    FakeCallOptions options;
    options.carrierChecked = false;
    options.onCarrierClick = [&] { LoadRates(folder.Path(), options.CarrierChecked(), data); };

    LoadRates(folder.Path(), options.CarrierChecked(), data);
    options.SetCarrierChecked(true);

    EXPECT_EQ(RatesOf(data), (RateTable { "1", "2", "3", "4", "5" }));
    EXPECT_FALSE(folder.Exists("rates2.dat"));
}

TEST(LoadRates, AMissingFileOrAFolderOfThatNameChangesNothing)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.File("rates2.dat"));
    TCallData data;
    SetRates(data, OldRates);

    LoadRates(folder.Path(), false, data);
    LoadRates(folder.Path(), true, data);

    EXPECT_EQ(RatesOf(data), OldRates);
}

TEST(LoadRates, BeforeAnyFileIsReadTheRatesAreEmpty)
{
    TempFolder folder;
    TCallData data;
    LoadRates(folder.Path(), false, data);
    EXPECT_EQ(RatesOf(data), (RateTable { "", "", "", "", "" }));
}

TEST(LoadRates, AnUnreadableFileThrowsAndKeepsTheRates)
{
    TempFolder folder;
    folder.Write("rates.dat", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    const auto check = [&] {
        TCallData data;
        SetRates(data, OldRates);
        EXPECT_THROW(LoadRates(folder.Path(), false, data), FileError);
        EXPECT_EQ(RatesOf(data), OldRates);
    };
#ifdef _WIN32
    // Windows' own unreadable file: another program holds it.
    const test::HeldWithoutSharing held(folder.File("rates.dat"));
    check();
#else
    std::filesystem::permissions(folder.File("rates.dat"), std::filesystem::perms::none);
    // Root reads any file: the check runs as an unprivileged user.
    const auto outcome = test::RunInChild(check, { .asNobody = true });
    if (outcome == test::ChildOutcome::CannotDropRoot)
        GTEST_SKIP() << "running as root and cannot become an unprivileged user: root reads any file";
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
#endif
}

// ---- Choosing the rate of a call ----

const RateTable Tariff { "1.5", "0.75", "0.5", "12.25", "5" };

struct RateChoiceCase
{
    const char* name;
    bool weekend;
    bool mobile;
    std::uint16_t dialHour;
    double expected;
};

void PrintTo(const RateChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class RateChoiceTest : public ::testing::TestWithParam<RateChoiceCase>
{
};

TEST_P(RateChoiceTest, PicksTheRateByTheBoxesAndTheHour)
{
    const RateChoiceCase& c = GetParam();
    TCallData data;
    SetRates(data, Tariff);
    data.DialHour = c.dialHour;
    FakeCallOptions options;
    options.weekendChecked = c.weekend;
    options.mobileChecked = c.mobile;
    FakeMessageBoxes boxes;

    SelectRate(data, options, boxes, RegionalSettings {});

    EXPECT_EQ(data.CurrentRate, c.expected);
    EXPECT_TRUE(boxes.shown.empty());
}

// The hour is that of the moment Dial was pressed: 07:59:59 is hour 7.
INSTANTIATE_TEST_SUITE_P(Rates, RateChoiceTest,
    ::testing::Values(RateChoiceCase { "Midnight", false, false, 0, 0.75 },
        RateChoiceCase { "At07_59_59", false, false, 7, 0.75 },
        RateChoiceCase { "At08_00_00", false, false, 8, 1.5 },
        RateChoiceCase { "Noon", false, false, 12, 1.5 },
        RateChoiceCase { "At17_59_59", false, false, 17, 1.5 },
        RateChoiceCase { "At18_00_00", false, false, 18, 0.75 },
        RateChoiceCase { "At23_59_59", false, false, 23, 0.75 },
        RateChoiceCase { "WeekendAtNight", true, false, 3, 0.5 },
        RateChoiceCase { "WeekendAtNoon", true, false, 12, 0.5 },
        RateChoiceCase { "WeekendInTheEvening", true, false, 20, 0.5 },
        RateChoiceCase { "MobileAtNoon", false, true, 12, 12.25 },
        RateChoiceCase { "MobileInTheEvening", false, true, 20, 12.25 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectRate, BothBoxesSetShowsTheMessageAndKeepsTheRate)
{
    TCallData data;
    // Not numbers: nothing may be converted.
    SetRates(data, { "x", "x", "x", "x", "x" });
    data.CurrentRate = 4.25;
    data.DialHour = 12;
    FakeCallOptions options;
    options.weekendChecked = true;
    options.mobileChecked = true;
    FakeMessageBoxes boxes;

    EXPECT_NO_THROW(SelectRate(data, options, boxes, RegionalSettings {}));

    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "You cannot have " });
    EXPECT_FALSE(boxes.shown.at(0).typed);
    EXPECT_EQ(data.CurrentRate, 4.25);
}

struct RateTextCase
{
    const char* name;
    std::string decimalSeparator;
    AnsiString text;
    double expected; // when the text is a number
    std::string error; // otherwise the message
};

void PrintTo(const RateTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class RateTextTest : public ::testing::TestWithParam<RateTextCase>
{
};

TEST_P(RateTextTest, ConvertsTheRateTextByTheRegionalSettings)
{
    const RateTextCase& c = GetParam();
    TCallData data;
    SetRates(data, { c.text, "99", "99", "99", "99" });
    data.DialHour = 9;
    data.CurrentRate = 4.25;
    FakeCallOptions options;
    FakeMessageBoxes boxes;
    RegionalSettings regional;
    regional.DecimalSeparator = c.decimalSeparator;

    if (c.error.empty()) {
        SelectRate(data, options, boxes, regional);
        EXPECT_EQ(data.CurrentRate, c.expected);
        return;
    }
    if (const auto e = test::Thrown<ConvertError>(
            [&] { SelectRate(data, options, boxes, regional); }, "no ConvertError")) {
        EXPECT_EQ(std::string(e->what()), c.error);
    }
    EXPECT_EQ(data.CurrentRate, 4.25);
    EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Rates, RateTextTest,
    ::testing::Values(
        // Stored as the nearest 64-bit value, not through a narrower type.
        RateTextCase { "OneTenth", ".", "0.1", 0.1, "" }, RateTextCase { "Blanks", ".", "  2.5 ", 2.5, "" },
        RateTextCase { "Exponent", ".", "1.25E1", 12.5, "" },
        RateTextCase { "ZeroIsNoErrorHere", ".", "0", 0.0, "" },
        RateTextCase { "NegativeIsNoErrorHere", ".", "-1", -1.0, "" },
        RateTextCase { "CommaRegion", ",", "1,5", 1.5, "" },
        RateTextCase { "PointInACommaRegion", ",", "1.5", 0, "'1.5' is not a valid floating point value" },
        RateTextCase { "CommaInAPointRegion", ".", "1,5", 0, "'1,5' is not a valid floating point value" },
        RateTextCase { "Empty", ".", "", 0, "'' is not a valid floating point value" },
        RateTextCase { "Word", ".", "cheap", 0, "'cheap' is not a valid floating point value" },
        RateTextCase { "Tab", ".", "\t1", 0, "'\t1' is not a valid floating point value" },
        // Read in extended precision, stored in 64 bits: no infinity may pass
        // the check that the rate is above zero.
        RateTextCase { "TooLargeToStore", ".", "1e400", 0, "Floating point overflow" },
        RateTextCase { "TooLargeToStoreNegative", ".", "-1e400", 0, "Floating point overflow" },
        // A rate whose call of a day costs more than the log's fixed form
        // writes (10,000,000 and more: 14.4 times the rate) is refused, or
        // the log would get a cost its readers cannot count.
        RateTextCase { "LargestStored", ".", "1.7976931348623157e308", 0,
            "'1.7976931348623157e308' is too large a rate: a call of a day would cost more than the call log "
            "holds" },
        RateTextCase { "OneE308", ".", "1e308", 0,
            "'1e308' is too large a rate: a call of a day would cost more than the call log holds" },
        RateTextCase { "LargestForTheLog", ".", "694444", 694444, "" },
        RateTextCase { "JustTooLargeForTheLog", ".", "694445", 0,
            "'694445' is too large a rate: a call of a day would cost more than the call log holds" },
        // Below zero the minimum charge is what the log gets.
        RateTextCase { "NegativeTheMinimumCovers", ",", "-694445", -694445, "" },
        RateTextCase { "TooSmallToStoreIsZero", ".", "1e-400", 0.0, "" },
        // Windows-1252 pound sign, shown in UTF-8.
        RateTextCase { "CurrencySymbol", ".",
            "\xA3"
            "1",
            0,
            "'\xC2\xA3"
            "1' is not a valid floating point value" }),
    [](const auto& info) { return std::string(info.param.name); });

// The minimum charge is refused at the dial too when the log could not hold
// it; one that is not a number is left to the end of the call, as before.
TEST(SelectRate, AMinimumChargeTheLogCannotHoldIsRefusedAtTheDial)
{
    struct Case
    {
        AnsiString minimum;
        std::string error;
    };
    const Case cases[] = {
        { "999999900", "" },
        { "999999999", "'999999999' is too large a minimum charge: more than the call log holds" },
        { "1e308", "'1e308' is too large a minimum charge: more than the call log holds" },
        { "-1e9", "'-1e9' is too large a minimum charge: more than the call log holds" },
        { "none", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        TCallData data;
        SetRates(data, { "1.5", "0.75", "0.5", "12.25", c.minimum });
        data.DialHour = 9;
        data.CurrentRate = 4.25;
        FakeCallOptions options;
        FakeMessageBoxes boxes;
        if (c.error.empty()) {
            SelectRate(data, options, boxes, RegionalSettings {});
            EXPECT_EQ(data.CurrentRate, 1.5);
            continue;
        }
        if (const auto e = test::Thrown<ConvertError>(
                [&] { SelectRate(data, options, boxes, RegionalSettings {}); }, "no ConvertError")) {
            EXPECT_EQ(std::string(e->what()), c.error);
        }
        EXPECT_EQ(data.CurrentRate, 4.25);
    }
}

TEST(SelectRate, ARateFileWithLineFeedsOnlyFailsAtTheFirstConversion)
{
    TempFolder folder;
    folder.Write("rates.dat", "1.5\n0.75\n0.5\n12.25\n5\n");
    TCallData data;
    data.CurrentRate = 4.25;
    LoadRates(folder.Path(), false, data);
    FakeCallOptions options;
    options.carrierChecked = false;
    FakeMessageBoxes boxes;

    for (const std::uint16_t hour : { 12, 20 }) {
        SCOPED_TRACE(hour);
        data.DialHour = hour;
        if (const auto e = test::Thrown<ConvertError>(
                [&] { SelectRate(data, options, boxes, RegionalSettings {}); }, "no ConvertError")) {
            const std::string expected = hour == 12
                ? "'1.5\n0.75\n0.5\n12.25\n5\n' is not a valid floating point value"
                : "'' is not a valid floating point value";
            EXPECT_EQ(std::string(e->what()), expected);
        }
        EXPECT_EQ(data.CurrentRate, 4.25);
    }
}

} // namespace
} // namespace tellaro

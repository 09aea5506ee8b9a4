// The cost of a call under a tariff: a table of calls through the cost code,
// among them the cases other rating engines get wrong (a block across a
// band's end, Friday night into Saturday, Easter and the days around it,
// blocks that are not multiples of each other, a fee under a minimum, nested
// prefixes, half-up against half-even, a rate after an hour, the nights the
// clocks change, day ranges past Sunday, holidays across New Year and in
// 2100), then what the result says beyond its cost: the groups of blocks,
// the fee, the minimum, the double the log prints, errors instead of a wrong
// cost, and the price before a call.
//
// Times are Central European (FakeTimeZone: UTC+1, summer time from the last
// Sunday of March to the last Sunday of October), amounts in hundredths.

#include "core/CostText.h"
#include "core/LocalTime.h"
#include "core/TariffError.h"
#include "core/TariffReader.h"

#include "support/FakeTimeZone.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <source_location>
#include <string>

using namespace tellaro;
using tellaro::test::FakeTimeZone;

namespace {

// Day 8, evening 4, weekend and holidays 3 a minute, in whole minutes; mobile
// with a fee, international cheaper after an hour, free numbers; a minimum.
const char* const Acme = R"([tariff]
name = Acme Voice 2027
minimum = 10
[holidays]
01-01 New Year's Day
easter-2 Good Friday
05-Mon-last
2027-06-04
[zones]
mobile = 07 +447 00447
intl = 00 +
free = 0800 0808
default =
[rates]
default   Mon-Fri       08:00-18:00    8           blocks=60/60
default   Mon-Fri       18:00-08:00    4           blocks=60/60
default   Sat,Sun,Hol   *              3           blocks=60/60
mobile    *             *              15          fee=5 blocks=60/1
intl      *             *              30          blocks=30/6
intl      *             *              20          blocks=30/6 after=3600
free      *             *              0           minimum=0
)";

// Holidays priced apart from Sundays: Good Friday, Easter Monday, New Year.
const char* const Holidays = R"([holidays]
01-01
easter-2
easter+1
[zones]
default =
[rates]
default Mon-Fri 08:00-18:00 8 blocks=60/60
default Mon-Fri 18:00-08:00 4 blocks=60/60
default Sat,Sun * 3 blocks=60/60
default Hol * 2 blocks=60/60
)";

// Ranges of days past Sunday, hours past midnight.
const char* const Wrapping = R"([zones]
default =
[rates]
default Fri-Mon 08:00-20:00 5 blocks=60/60
default Fri-Mon 20:00-08:00 1 blocks=60/60
default Tue-Thu * 9 blocks=60/60
)";

// 60 a minute: a hundredth a second, so that a call's cost in hundredths is
// the seconds it is billed.
const char* const Blocks = R"([zones]
sixty-one = 1
thirty-six = 2
thirty-seven = 3
sixty-sixty = 4
one-one = 5
[rates]
sixty-one * * 60 blocks=60/1
thirty-six * * 60 blocks=30/6
thirty-seven * * 60 blocks=30/7
sixty-sixty * * 60 blocks=60/60
one-one * * 60
)";

const char* const Fees = R"([tariff]
minimum = 10
[zones]
fee = 1
free = 0800
rowminimum = 2
startrow = 3
[rates]
fee * * 2 fee=5
free * * 0 minimum=0
rowminimum * * 2 minimum=4
startrow * 08:00-18:00 8 fee=10 blocks=60/60
startrow * 18:00-08:00 4 fee=1
)";

// Nested prefixes and the spellings of a country code; no default zone.
const char* const Prefixes = R"([zones]
zero = 0
z017 = 017
z0171 = 0171
germany = +49 0049
[rates]
zero * * 1 blocks=60/60
z017 * * 2 blocks=60/60
z0171 * * 3 blocks=60/60
germany * * 4 blocks=60/60
)";

// Night until 03:00, day after it: the nights the clocks change.
const char* const Night = R"([zones]
default =
[rates]
default * 00:00-03:00 1 blocks=60/60
default * 03:00-24:00 2 blocks=60/60
)";

std::string Rounding(const std::string& mode, const std::string& extra = "")
{
    return "[tariff]\nrounding = " + mode + "\n" + extra
        + "[zones]\ndefault =\nfour = 4\n[rates]\ndefault * * 3\nfour * * 4\n";
}

// A text with one part replaced.
std::string With(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Each tariff is read once.
const Tariff& Read(const std::string& text)
{
    static std::map<std::string, Tariff> read;
    auto at = read.find(text);
    if (at == read.end()) {
        TariffReading reading = TariffReader::Read(text, "rates.tariff");
        if (!reading.Loaded) {
            ADD_FAILURE() << "the fixture does not load: " << reading.Errors.front().Text;
            reading = TariffReader::Read("[zones]\ndefault =\n[rates]\ndefault * * 0\n", "rates.tariff");
        }
        at = read.emplace(text, std::move(*reading.Loaded)).first;
    }
    return at->second;
}

const FakeTimeZone CentralEurope;

// A wall-clock time in Central Europe with its offset, as the clock gives it:
// of a time the clocks go through twice the first, of one they skip the
// instant the clock shows an hour later.
LocalDateTime At(int year, int month, int day, int hour, int minute, int second = 0)
{
    return LocalDateTimeAt(CentralEurope,
        InstantOfLocalTime(CentralEurope, LocalSeconds({ year, month, day, hour, minute, second })));
}

// The message of the TariffError a call throws; empty when it throws none.
template <typename Call>
std::string Refusal(Call&& call, std::source_location where = std::source_location::current())
{
    const auto e = tellaro::test::Thrown<TariffError>(std::forward<Call>(call), "no error", where);
    return e ? e->what() : std::string();
}

struct CostCase
{
    const char* name;
    std::string tariff;
    const char* number;
    LocalDateTime answered;
    std::int64_t seconds;
    const char* cost; // rounded, in currency units
    TariffBoxes boxes = {};
};

class TariffCost : public ::testing::TestWithParam<CostCase>
{
};

TEST_P(TariffCost, IsTheRoundedSumOfTheBlocks)
{
    const CostCase& c = GetParam();
    const TariffPrice price = Read(c.tariff).Price(c.number, c.answered, c.seconds, c.boxes, CentralEurope);
    EXPECT_EQ(price.RoundedText(), c.cost);
}

const TariffBoxes Weekend { true, false };
const TariffBoxes Mobile { false, true };

INSTANTIATE_TEST_SUITE_P(Bands, TariffCost,
    ::testing::Values(
        // Wednesday 17:59:30 for two minutes: the second minute begins at
        // 18:00:30, in the evening.
        CostCase { "BlockAcross1800ByBlocks", Acme, "030 1234567", At(2027, 1, 6, 17, 59, 30), 120, "0.12" },
        CostCase { "BlockAcross1800AtTheCallsStart", With(Acme, "[tariff]", "[tariff]\nsplit = start"),
            "030 1234567", At(2027, 1, 6, 17, 59, 30), 120, "0.16" },
        // 1/1: 30 s of day, 90 s of evening, 10 = the minimum, reached exactly.
        CostCase { "BlockAcross1800InSeconds",
            With(With(Acme, "8           blocks=60/60", "8"), "4           blocks=60/60", "4"), "030 1234567",
            At(2027, 1, 6, 17, 59, 30), 120, "0.10" },
        // The block that begins at 18:00:00 is an evening one, the one at 08:00:00 a day one.
        CostCase { "BlockBeginningAt1800", Acme, "0301234567", At(2027, 1, 6, 17, 59, 0), 120, "0.12" },
        CostCase { "BlockBeginningAt0800", Acme, "0301234567", At(2027, 1, 7, 7, 59, 0), 120, "0.12" },
        CostCase { "LastSecondOfTheDay", Acme, "0301234567", At(2027, 1, 6, 17, 59, 59), 1200, "0.84" },
        // Friday 23:58 for five minutes: 4 + 4 + 3 + 3 + 3.
        CostCase { "FridayNightIntoSaturday", Acme, "0301234567", At(2027, 1, 8, 23, 58, 0), 300, "0.17" },
        CostCase { "SundayNightIntoMonday", Acme, "0301234567", At(2027, 1, 10, 23, 59, 0), 180, "0.11" },
        // A thousand hours from a Sunday noon over New Year's Day (a Friday
        // holiday) to 31 January 04:00, minute by minute.
        CostCase { "ThousandHours", Acme, "0301234567", At(2026, 12, 20, 12, 0, 0), 3600000, "2913.60" },
        CostCase { "ThousandHoursInSeconds", Acme, "0044", At(2026, 12, 20, 12, 0, 0), 3600000, "12006.00" }),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Days, TariffCost,
    ::testing::Values(
        // Western Easter 2027 is 28 March.
        CostCase { "EasterMonday", Holidays, "1", At(2027, 3, 29, 10, 0), 60, "0.02" },
        CostCase { "DayBeforeGoodFriday", Holidays, "1", At(2027, 3, 25, 10, 0), 60, "0.08" },
        CostCase { "GoodFriday", Holidays, "1", At(2027, 3, 26, 10, 0), 60, "0.02" },
        CostCase { "ThursdayNightIntoGoodFriday", Holidays, "1", At(2027, 3, 25, 23, 59, 0), 120, "0.06" },
        // A holiday on a Sunday is a holiday, of no weekday.
        CostCase { "HolidayOnASunday", Holidays, "1", At(2023, 1, 1, 10, 0), 60, "0.02" },
        CostCase { "NewYearsEveIntoNewYearsDay", Holidays, "1", At(2027, 12, 31, 23, 59, 0), 120, "0.06" },
        CostCase { "NewYearsDayIntoTheSecond", Holidays, "1", At(2027, 1, 1, 23, 59, 0), 120, "0.05" },
        // Easter 2099 is 12 April, Easter 2100 28 March: a rule without the
        // Gregorian century corrections puts them elsewhere.
        CostCase { "GoodFriday2099", Holidays, "1", At(2099, 4, 10, 10, 0), 60, "0.02" },
        CostCase { "ThursdayBeforeGoodFriday2099", Holidays, "1", At(2099, 4, 9, 10, 0), 60, "0.08" },
        CostCase { "GoodFriday2100", Holidays, "1", At(2100, 3, 26, 10, 0), 60, "0.02" },
        CostCase { "EasterMonday2100", Holidays, "1", At(2100, 3, 29, 10, 0), 60, "0.02" },
        CostCase { "MondayAfterEasterMonday2100", Holidays, "1", At(2100, 4, 5, 10, 0), 60, "0.08" },
        // Fri-Mon is Friday, Saturday, Sunday and Monday.
        CostCase { "RangePastSundayOnMonday", Wrapping, "1", At(2027, 1, 11, 10, 0), 60, "0.05" },
        CostCase { "RangePastSundayOnFriday", Wrapping, "1", At(2027, 1, 8, 10, 0), 60, "0.05" },
        CostCase { "RangePastSundayOnSaturday", Wrapping, "1", At(2027, 1, 9, 10, 0), 60, "0.05" },
        CostCase { "RangePastSundayAtNight", Wrapping, "1", At(2027, 1, 10, 21, 0), 60, "0.01" },
        CostCase { "OutsideTheRange", Wrapping, "1", At(2027, 1, 12, 10, 0), 60, "0.09" },
        CostCase { "HoursPastMidnightEnd", Wrapping, "1", At(2027, 1, 9, 7, 59, 59), 2, "0.01" },
        CostCase { "EndOfHoursPastMidnight", Wrapping, "1", At(2027, 1, 9, 8, 0, 0), 2, "0.05" },
        // The Weekend box prices every block as on a Saturday at its own time.
        CostCase { "WeekendBoxOnATuesday", Wrapping, "1", At(2027, 1, 12, 10, 0), 60, "0.05", Weekend },
        CostCase { "WeekendBoxAtNight", Wrapping, "1", At(2027, 1, 12, 21, 0), 60, "0.01", Weekend },
        CostCase {
            "WeekendBoxAcrossItsBand", Wrapping, "1", At(2027, 1, 13, 19, 59, 0), 120, "0.06", Weekend },
        CostCase { "WeekendBoxOnAHoliday", Holidays, "1", At(2027, 3, 29, 10, 0), 60, "0.03", Weekend }),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(BlocksAndFees, TariffCost,
    ::testing::Values(CostCase { "SixtyOneForOneSecond", Blocks, "1", At(2027, 1, 6, 10, 0), 1, "0.60" },
        CostCase { "SixtyOneForSixtySeconds", Blocks, "1", At(2027, 1, 6, 10, 0), 60, "0.60" },
        CostCase { "SixtyOneForSixtyOneSeconds", Blocks, "1", At(2027, 1, 6, 10, 0), 61, "0.61" },
        CostCase { "ThirtySixFor30Seconds", Blocks, "2", At(2027, 1, 6, 10, 0), 30, "0.30" },
        CostCase { "ThirtySixFor31Seconds", Blocks, "2", At(2027, 1, 6, 10, 0), 31, "0.36" },
        CostCase { "ThirtySixFor57Seconds", Blocks, "2", At(2027, 1, 6, 10, 0), 57, "0.60" },
        CostCase { "ThirtySixFor75Seconds", Blocks, "2", At(2027, 1, 6, 10, 0), 75, "0.78" },
        // The first block, then whole further blocks: 30 + 7, not the whole
        // call rounded to 7 s (35).
        CostCase { "ThirtySevenFor31Seconds", Blocks, "3", At(2027, 1, 6, 10, 0), 31, "0.37" },
        CostCase { "SixtySixtyFor61Seconds", Blocks, "4", At(2027, 1, 6, 10, 0), 61, "1.20" },
        CostCase { "OneOneFor61Seconds", Blocks, "5", At(2027, 1, 6, 10, 0), 61, "0.61" },
        CostCase { "NoSeconds", Blocks, "1", At(2027, 1, 6, 10, 0), 0, "0.00" },
        // The minimum covers the fee: 5 + 30 s at 2 is 6, raised to 10.
        CostCase { "FeeUnderTheMinimum", Fees, "1", At(2027, 1, 6, 10, 0), 30, "0.10" },
        CostCase { "FeeAboveTheMinimum", Fees, "1", At(2027, 1, 6, 10, 0), 300, "0.15" },
        CostCase { "NoCallNoFeeNoMinimum", Fees, "1", At(2027, 1, 6, 10, 0), 0, "0.00" },
        CostCase { "RowMinimumOfNothing", Fees, "0800 123", At(2027, 1, 6, 10, 0), 60, "0.00" },
        CostCase { "RowMinimumInPlaceOfTheFiles", Fees, "2", At(2027, 1, 6, 10, 0), 60, "0.04" },
        // The fee and the blocks of the row in force when the call begins.
        CostCase { "FeeAndBlocksOfTheStart", Fees, "3", At(2027, 1, 6, 17, 59, 0), 120, "0.22" },
        CostCase { "BlocksOfTheStartAcrossTheBand", Fees, "3", At(2027, 1, 6, 17, 59, 59), 2, "0.18" },
        CostCase { "MobileFeeAndSixtyOne", Acme, "07123 456789", At(2027, 1, 6, 10, 0), 30, "0.20" },
        CostCase { "MobileBox", Acme, "030 1234", At(2027, 1, 6, 10, 0), 61, "0.20", Mobile },
        // intl: the block that begins at 3600 s is priced at the rate after=3600.
        CostCase { "JustUnderTheHour", Acme, "0044 20", At(2027, 1, 6, 10, 0), 3600, "18.00" },
        CostCase { "TheBlockBeginningAtTheHour", Acme, "0044 20", At(2027, 1, 6, 10, 0), 3601, "18.02" },
        CostCase { "AfterTheHourAtTheCallsStart", With(Acme, "[tariff]", "[tariff]\nsplit = start"), "+44 20",
            At(2027, 1, 6, 10, 0), 3606, "18.02" },
        CostCase { "FreeNumber", Acme, "0800 111", At(2027, 1, 6, 10, 0), 3600, "0.00" }),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Prefixes, TariffCost,
    ::testing::Values(CostCase { "LongestPrefix", Prefixes, "01711234", At(2027, 1, 6, 10, 0), 60, "0.03" },
        CostCase { "ShorterPrefix", Prefixes, "0179", At(2027, 1, 6, 10, 0), 60, "0.02" },
        // Kamailio gives a number equal to a whole prefix the shorter one.
        CostCase { "NumberEqualToAPrefix", Prefixes, "0171", At(2027, 1, 6, 10, 0), 60, "0.03" },
        CostCase { "ShortestPrefix", Prefixes, "0", At(2027, 1, 6, 10, 0), 60, "0.01" },
        CostCase { "Separators", Prefixes, " (0171) 123-45/67.8 ", At(2027, 1, 6, 10, 0), 60, "0.03" },
        CostCase { "PlusSpelling", Prefixes, "+49 30 1234", At(2027, 1, 6, 10, 0), 60, "0.04" },
        CostCase { "ZeroZeroSpelling", Prefixes, "0049 30 1234", At(2027, 1, 6, 10, 0), 60, "0.04" },
        CostCase { "ALonePlus", Acme, "+1 555 0100", At(2027, 1, 6, 10, 0), 60, "0.30" },
        CostCase { "DefaultZone", Acme, "0301234", At(2027, 1, 6, 10, 0), 60, "0.10" }),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Rounding, TariffCost,
    ::testing::Values(
        // 10 s at 3 a minute is half a hundredth.
        CostCase { "HalfUpOfAHalf", Rounding("half-up"), "1", At(2027, 1, 6, 10, 0), 10, "0.01" },
        CostCase { "HalfEvenOfAHalf", Rounding("half-even"), "1", At(2027, 1, 6, 10, 0), 10, "0.00" },
        CostCase { "UpOfAHalf", Rounding("up"), "1", At(2027, 1, 6, 10, 0), 10, "0.01" },
        CostCase { "DownOfAHalf", Rounding("down"), "1", At(2027, 1, 6, 10, 0), 10, "0.00" },
        // 30 s at 3: one and a half.
        CostCase { "HalfEvenOfOneAndAHalf", Rounding("half-even"), "1", At(2027, 1, 6, 10, 0), 30, "0.02" },
        CostCase { "DownOfOneAndAHalf", Rounding("down"), "1", At(2027, 1, 6, 10, 0), 30, "0.01" },
        // 10 s at 4: two thirds.
        CostCase { "UpOfTwoThirds", Rounding("up"), "4", At(2027, 1, 6, 10, 0), 10, "0.01" },
        CostCase { "DownOfTwoThirds", Rounding("down"), "4", At(2027, 1, 6, 10, 0), 10, "0.00" },
        CostCase { "HalfEvenOfTwoThirds", Rounding("half-even"), "4", At(2027, 1, 6, 10, 0), 10, "0.01" },
        // Sixty blocks of 1 s at 0.50 a minute are 0.50, not sixty
        // rounded parts (CGRateS: 0.4980).
        CostCase { "RoundedOnceAtTheEnd",
            "[tariff]\nunit = currency\ndigits = 4\n[zones]\ndefault =\n[rates]\ndefault * * 0.5\n", "9",
            At(2027, 1, 6, 10, 0), 60, "0.5000" },
        CostCase { "ThirdsAtFourDigits", Rounding("half-up", "unit = currency\ndigits = 4\n"), "4",
            At(2027, 1, 6, 10, 0), 1, "0.0667" },
        CostCase { "NoDigits", Rounding("half-up", "digits = 0\n"), "4", At(2027, 1, 6, 10, 0), 4500, "3" }),
    [](const auto& info) { return std::string(info.param.name); });

// Central European time: forward from 02:00 to 03:00 on 28 March 2027, back
// from 03:00 to 02:00 on 31 October 2027.
INSTANTIATE_TEST_SUITE_P(ClocksChange, TariffCost,
    ::testing::Values(
        // From 01:30 an hour passes to 03:30: half an hour of night, half of day.
        CostCase { "ForwardFrom0130", Night, "1", At(2027, 3, 28, 1, 30), 3600, "0.90" },
        // From the first 02:30 an hour passes to the second: all of it night.
        CostCase { "BackFromTheFirst0230", Night, "1", At(2027, 10, 31, 2, 30), 3600, "0.60" },
        // The clock gives the second 02:30 with its winter offset: the hour
        // then runs to 03:30, half night, half day.
        CostCase { "BackFromTheSecond0230", Night, "1", LocalDateTime { 2027, 10, 31, 2, 30, 0, 0, 60 }, 3600,
            "0.90" },
        // 01:30 to 03:30 in winter time: 150 minutes of night, 30 of day.
        CostCase { "BackFrom0130ForThreeHours", Night, "1", At(2027, 10, 31, 1, 30), 10800, "2.10" },
        // 02:30 never shows on the clock: the call begins at 03:30.
        CostCase { "ForwardFromASkippedTime", Night, "1", At(2027, 3, 28, 2, 30), 60, "0.02" }),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- what a price says

TEST(TariffPrice, GroupsTheBlocksByTheRowThatPricedThem)
{
    const TariffPrice price
        = Read(Acme).Price("0301234567", At(2027, 1, 8, 23, 58, 0), 300, {}, CentralEurope);
    EXPECT_EQ(price.Zone, "default");
    EXPECT_EQ(price.Prefix, "");
    EXPECT_EQ(price.BlockCount, 5);
    EXPECT_EQ(price.BilledSeconds, 300);
    ASSERT_EQ(price.Groups.size(), 2u);
    EXPECT_EQ(price.Groups[0].RowLine, 16);
    EXPECT_EQ(price.Groups[0].From, 0);
    EXPECT_EQ(price.Groups[0].To, 120);
    EXPECT_EQ(price.Groups[0].Blocks, 2);
    EXPECT_EQ(price.Groups[0].Rate, 4000000);
    EXPECT_TRUE(price.Groups[0].Amount == TariffSum(4000000) * 120);
    EXPECT_EQ(price.Groups[1].RowLine, 17);
    EXPECT_EQ(price.Groups[1].From, 120);
    EXPECT_EQ(price.Groups[1].To, 300);
    EXPECT_EQ(price.Groups[1].Seconds, 180);
    EXPECT_FALSE(price.MinimumApplied);
    EXPECT_EQ(price.Rounded, 17);
}

TEST(TariffPrice, ARowPricesAgainAfterAnotherInAGroupOfItsOwn)
{
    // Wednesday 17:00 to Thursday 09:00: day, evening, day.
    const TariffPrice price = Read(Acme).Price("030", At(2027, 1, 6, 17, 0), 16 * 3600, {}, CentralEurope);
    ASSERT_EQ(price.Groups.size(), 3u);
    EXPECT_EQ(price.Groups[0].RowLine, 15);
    EXPECT_EQ(price.Groups[1].RowLine, 16);
    EXPECT_EQ(price.Groups[2].RowLine, 15);
    EXPECT_EQ(price.Groups[2].From, 15 * 3600);
    EXPECT_EQ(price.Groups[2].Blocks, 60);
}

TEST(TariffPrice, AnHourFrom0130OnTheNightTheClocksGoForwardEndsAt0330)
{
    const TariffPrice price = Read(Night).Price("1", At(2027, 3, 28, 1, 30), 3600, {}, CentralEurope);
    EXPECT_EQ(price.BilledSeconds, 3600);
    ASSERT_EQ(price.Groups.size(), 2u);
    const LocalDateTime change = LocalDateTimeOf(price.Answered + price.Groups[1].From
        + CentralEurope.UtcOffset(price.Answered + price.Groups[1].From));
    EXPECT_EQ(change.Hour, 3);
    EXPECT_EQ(change.Minute, 0);
    const std::int64_t end = price.Answered + price.Groups[1].To;
    const LocalDateTime last = LocalDateTimeOf(end + CentralEurope.UtcOffset(end));
    EXPECT_EQ(last.Hour, 3);
    EXPECT_EQ(last.Minute, 30);
}

TEST(TariffPrice, TheMinimumSaysItApplied)
{
    const TariffPrice price = Read(Fees).Price("1", At(2027, 1, 6, 10, 0), 30, {}, CentralEurope);
    EXPECT_TRUE(price.MinimumApplied);
    EXPECT_EQ(price.Fee, 5000000);
    EXPECT_EQ(price.Minimum, 10000000);
    EXPECT_TRUE(price.Total == TariffSum(10000000) * 60);
}

// The cost as CallData.CallCost stores it and the call log prints it.
TEST(TariffPrice, CallCostIsTheDoubleNearestTheRoundedCost)
{
    const TariffPrice price = Read(Acme).Price("030", At(2027, 1, 8, 23, 58, 0), 300, {}, CentralEurope);
    EXPECT_EQ(price.CallCost(), 0.17);
    EXPECT_EQ(FormatCostFixed(price.CallCost(), RegionalSettings {}), "0.170");
    EXPECT_EQ(price.TenThousandths(), 1700);
    const TariffPrice fine = Read(Rounding("half-up", "unit = currency\ndigits = 4\n"))
                                 .Price("4", At(2027, 1, 6, 10, 0), 1, {}, CentralEurope);
    EXPECT_EQ(fine.CallCost(), 0.0667);
    EXPECT_EQ(fine.TenThousandths(), 667);
    const TariffPrice whole = Read(Rounding("half-up", "digits = 0\n"))
                                  .Price("4", At(2027, 1, 6, 10, 0), 4500, {}, CentralEurope);
    EXPECT_EQ(whole.TenThousandths(), 30000);
}

TEST(TariffPrice, LargestAmountsAreExact)
{
    const std::string largest = "[tariff]\nunit = currency\ndigits = 4\n[zones]\ndefault =\n[rates]\ndefault "
                                "* * 999999999999.999999\n";
    // 999999999999.999999 / 60 = 16666666666.66666665.
    EXPECT_EQ(Read(largest).Price("1", At(2027, 1, 6, 10, 0), 1, {}, CentralEurope).RoundedText(),
        "16666666666.6667");
}

TEST(TariffPrice, TooLargeACostIsAnErrorNeverAWrongCost)
{
    const std::string largest = "[tariff]\nunit = currency\ndigits = 4\n[zones]\ndefault =\n[rates]\ndefault "
                                "* * 999999999999.999999\n";
    EXPECT_EQ(Refusal([&] {
        Read(largest).Price("1", At(2027, 1, 6, 10, 0), Tariff::LongestCall, {}, CentralEurope);
    }),
        "The cost of this call is too large to work out with rates.tariff");
}

TEST(TariffPrice, CallsThatCannotBePriced)
{
    const Tariff& prefixes = Read(Prefixes);
    EXPECT_EQ(Refusal([&] { prefixes.Price("123 45", At(2027, 1, 6, 10, 0), 60, {}, CentralEurope); }),
        "rates.tariff has no zone for the number 123 45: no prefix of its [zones] matches it and it has no "
        "zone "
        "\"default\"");
    EXPECT_EQ(Refusal([&] { prefixes.Price("0171", At(2027, 1, 6, 10, 0), 60, Mobile, CentralEurope); }),
        "rates.tariff has no zone for the number 0171 with the Mobile box: it has no zone \"mobile\"");
    const Tariff& acme = Read(Acme);
    EXPECT_EQ(Refusal([&] {
        acme.Price("030", At(2027, 1, 6, 10, 0), Tariff::LongestCall + 1, {}, CentralEurope);
    }),
        "A call of 1000000001 seconds cannot be priced: at most 1000000000");
    const std::string outside = "A call outside the years 1583 to 4099 cannot be priced with rates.tariff";
    EXPECT_EQ(Refusal([&] { acme.Price("030", At(1582, 12, 31, 23, 0), 60, {}, CentralEurope); }), outside);
    EXPECT_EQ(
        Refusal([&] { acme.Price("030", At(4099, 12, 31, 23, 59, 0), 61, {}, CentralEurope); }), outside);
    EXPECT_EQ(
        Refusal([&] { acme.Price("030", std::numeric_limits<std::int64_t>::max(), 60, {}, CentralEurope); }),
        outside);
    // The last minute of the range is priced.
    EXPECT_EQ(acme.Price("030", At(4099, 12, 31, 23, 59, 0), 60, {}, CentralEurope).RoundedText(), "0.10");
}

// ------------------------------------------------------ before the call

TEST(TariffQuote, TheRowInForceNowAndAThreeMinuteCall)
{
    const Tariff& acme = Read(Acme);
    const TariffQuote mobile = acme.Quote("07700 900123", At(2027, 1, 6, 10, 0), {}, CentralEurope);
    EXPECT_EQ(mobile.Zone, "mobile");
    EXPECT_EQ(mobile.RowLine, 18);
    EXPECT_EQ(mobile.Rate, 15000000);
    EXPECT_EQ(mobile.Blocks.First, 60);
    EXPECT_EQ(mobile.Blocks.Next, 1);
    EXPECT_EQ(mobile.Fee, 5000000);
    EXPECT_EQ(mobile.RateInHundredths(), 15.0);
    EXPECT_EQ(mobile.ThreeMinutes.RoundedText(), "0.50"); // 5 + 3 x 15
    // A band boundary a minute away: the rate now, the three minutes across it.
    const TariffQuote evening = acme.Quote("030", At(2027, 1, 6, 17, 59, 0), {}, CentralEurope);
    EXPECT_EQ(evening.Rate, 8000000);
    EXPECT_EQ(evening.ThreeMinutes.RoundedText(), "0.16"); // 8 + 4 + 4
    const TariffQuote weekend = acme.Quote("030", At(2027, 1, 6, 12, 0), Weekend, CentralEurope);
    EXPECT_EQ(weekend.Rate, 3000000);
    // A rate in currency units as CurrentRate holds it, in hundredths.
    const TariffQuote currency
        = Read(Rounding("half-up", "unit = currency\n")).Quote("4", At(2027, 1, 6, 10, 0), {}, CentralEurope);
    EXPECT_EQ(currency.RateInHundredths(), 400.0);
}

TEST(TariffQuote, TwoTariffsComparedByTheirThreeMinuteCost)
{
    const Tariff& day = Read(Acme);
    const Tariff& other = Read(Rounding("half-up", "unit = currency\ndigits = 4\n"));
    const TariffQuote a = day.Quote("030", At(2027, 1, 6, 10, 0), {}, CentralEurope); // 0.24
    const TariffQuote b = other.Quote("030", At(2027, 1, 6, 10, 0), {}, CentralEurope); // 9.0000
    EXPECT_LT(a.ThreeMinutes.TenThousandths(), b.ThreeMinutes.TenThousandths());
}

} // namespace

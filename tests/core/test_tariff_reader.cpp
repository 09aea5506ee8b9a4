// Reading tariff files: the format's spellings (byte order mark, CR LF,
// comments, any case), every load error with its line and words, the checks
// that every moment of a zone is priced exactly once, and the reader's
// limits.

#include "core/TariffAmount.h"
#include "core/TariffReader.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;
using tellaro::test::TempFolder;

namespace {

// The tariff of the format's description: day, evening and weekend rates,
// mobile with a fee, international with a cheaper rate after an hour, free
// numbers.
const char* const Acme = R"([tariff]
name = Acme Voice 2027        ; shown in the preview and the journal
unit = hundredths
digits = 2
rounding = half-up
split = blocks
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
; zone    days          hours          per-minute  options
default   Mon-Fri       08:00-18:00    8           blocks=60/60
default   Mon-Fri       18:00-08:00    4           blocks=60/60
default   Sat,Sun,Hol   *              3           blocks=60/60
mobile    *             *              15          fee=5 blocks=60/1
intl      *             *              30          blocks=30/6
intl      *             *              20          blocks=30/6 after=3600
free      *             *              0           minimum=0
)";

// The errors of a tariff's text as "LINE: what is wrong".
std::vector<std::string> Errors(const std::string& text)
{
    const TariffReading reading = TariffReader::Read(text, "rates.tariff");
    std::vector<std::string> errors;
    for (const TariffLoadError& e : reading.Errors)
        errors.push_back(std::to_string(e.Line) + ": " + e.Text);
    EXPECT_EQ(reading.Loaded.has_value(), errors.empty());
    return errors;
}

// A zone "default" with one row for every moment, after `lines` of its own.
std::string WithDefault(const std::string& lines)
{
    return lines + "\n[zones]\ndefault =\n[rates]\ndefault * * 1\n";
}

TEST(TariffReader, ReadsTheFormatsExample)
{
    const TariffReading reading = TariffReader::Read(Acme, "rates.tariff");
    ASSERT_TRUE(reading.Loaded) << (reading.Errors.empty() ? "" : reading.Errors.front().Text);
    const Tariff& tariff = *reading.Loaded;
    EXPECT_EQ(tariff.Settings().Name, "Acme Voice 2027");
    EXPECT_EQ(tariff.Settings().Unit, TariffUnit::Hundredths);
    EXPECT_EQ(tariff.Settings().Digits, 2);
    EXPECT_EQ(tariff.Settings().Minimum, 10 * MillionthsPerUnit);
    EXPECT_EQ(tariff.Zones().size(), 4u);
    EXPECT_EQ(tariff.PrefixCount(), 7u);
    EXPECT_EQ(tariff.Rows().size(), 7u);
    EXPECT_EQ(tariff.Holidays().size(), 4u);
    const TariffRow& mobile = tariff.Rows()[3];
    EXPECT_EQ(mobile.Line, 26);
    EXPECT_EQ(mobile.Rate, 15 * MillionthsPerUnit);
    EXPECT_EQ(mobile.Fee, 5 * MillionthsPerUnit);
    EXPECT_EQ(mobile.Blocks.First, 60);
    EXPECT_EQ(mobile.Blocks.Next, 1);
    EXPECT_EQ(tariff.Rows()[5].After, 3600);
    EXPECT_EQ(tariff.Rows()[6].Minimum, 0);
}

// The same tariff as another editor or another hand writes it: a byte
// order mark, CR LF, blanks and tabs, comments, sections and keywords in
// other cases, [zones] after [rates].
TEST(TariffReader, ReadsEverySpellingOfTheFormat)
{
    const std::string text = "\xEF\xBB\xBF# a tariff\r\n"
                             "  ; a comment after blanks\r\n"
                             "[ TARIFF ]\r\n"
                             "Unit = Currency\r\n"
                             "ROUNDING=Half-Even\r\n"
                             "Split = START\r\n"
                             "name = Acme;2027 # the ';' without a blank before it is the name's\r\n"
                             "\r\n"
                             "[Rates]\r\n"
                             "DEFAULT\tmon-FRI\t08:00:00-18:00  0.08\tBLOCKS=60/60\r\n"
                             "default MON-thu,fri 18:00-08:00 0.04\r\n"
                             "Default SAT,sun,HOL * 0.03 ;weekend\r\n"
                             "[holidays]\r\n"
                             "EASTER+1\r\n"
                             "[ZONES]\r\n"
                             "Default =\r\n"
                             "\t\r\n";
    const TariffReading reading = TariffReader::Read(text, "rates2.tariff");
    ASSERT_TRUE(reading.Loaded) << (reading.Errors.empty() ? "" : reading.Errors.front().Text);
    const Tariff& tariff = *reading.Loaded;
    EXPECT_EQ(tariff.Settings().Name, "Acme;2027");
    EXPECT_EQ(tariff.Settings().Unit, TariffUnit::Currency);
    EXPECT_EQ(tariff.Settings().Rounding, TariffRounding::HalfEven);
    EXPECT_EQ(tariff.Settings().Split, TariffSplit::Start);
    EXPECT_EQ(tariff.Rows()[0].Rate, 80000);
    EXPECT_EQ(tariff.Rows()[0].Line, 10);
    EXPECT_EQ(tariff.Zones()[0].Name, "Default");
}

TEST(TariffReader, TheNameIsTheFilesWhenNoneIsGiven)
{
    const TariffReading reading = TariffReader::Read(WithDefault("[tariff]\nname =\n"), "rates2.tariff");
    ASSERT_TRUE(reading.Loaded);
    EXPECT_EQ(reading.Loaded->Settings().Name, "rates2.tariff");
    EXPECT_EQ(reading.Loaded->Settings().Minimum, 0);
    EXPECT_EQ(reading.Loaded->Settings().Rounding, TariffRounding::HalfUp);
}

struct LoadErrorCase
{
    const char* name;
    std::string text;
    std::vector<std::string> errors;
};

class TariffLoadErrors : public ::testing::TestWithParam<LoadErrorCase>
{
};

TEST_P(TariffLoadErrors, NameTheLineAndWhatIsWrong)
{
    EXPECT_EQ(Errors(GetParam().text), GetParam().errors);
}

const std::string Zones = "[zones]\ndefault =\n[rates]\n"; // lines 1 to 3

INSTANTIATE_TEST_SUITE_P(Format, TariffLoadErrors,
    ::testing::Values(
        LoadErrorCase { "DayNotADay", Zones + "default Mon-Fry * 8\n", { "4: \"Mon-Fry\" is not a day" } },
        LoadErrorCase { "DayInAList", Zones + "default Sat,Sunday * 8\n", { "4: \"Sunday\" is not a day" } },
        LoadErrorCase {
            "DayRangeToAHoliday", Zones + "default Mon-Hol * 8\n", { "4: \"Mon-Hol\" is not a day" } },
        LoadErrorCase { "EmptyDayOfAList", Zones + "default Mon,,Tue * 8\n", { "4: \"\" is not a day" } },
        LoadErrorCase { "TextBeforeTheFirstSection", "name = Acme\n" + WithDefault(""),
            { "1: \"name = Acme\" comes before the first section ([tariff], [holidays], [zones] or "
              "[rates])" } },
        LoadErrorCase { "UnknownSection", WithDefault("[tarif]\nname = x"),
            { "1: \"[tarif]\" is not a section ([tariff], [holidays], [zones] or [rates])" } },
        LoadErrorCase { "UnclosedSection", WithDefault("[tariff\nname = x"),
            { "1: \"[tariff\" is not a section ([tariff], [holidays], [zones] or [rates])" } },
        LoadErrorCase { "SettingWithoutEquals", WithDefault("[tariff]\nname Acme"),
            { "2: \"name Acme\" is not a setting: it needs \"=\" and a value" } },
        LoadErrorCase { "UnknownSetting", WithDefault("[tariff]\ncolour = red"),
            { "2: \"colour\" is not a setting of [tariff] (name, unit, digits, rounding, split, minimum)" } },
        LoadErrorCase { "SettingTwice", WithDefault("[tariff]\nunit = currency\nUNIT = currency"),
            { "3: unit is set on line 2 already" } },
        LoadErrorCase { "Unit", WithDefault("[tariff]\nunit = dollars"),
            { "2: \"dollars\" is not a unit (hundredths or currency)" } },
        LoadErrorCase { "DigitsAboveFour", WithDefault("[tariff]\ndigits = 5"),
            { "2: \"5\" is not a number of digits (0 to 4)" } },
        LoadErrorCase { "DigitsNotANumber", WithDefault("[tariff]\ndigits = two"),
            { "2: \"two\" is not a number of digits (0 to 4)" } },
        LoadErrorCase { "Rounding", WithDefault("[tariff]\nrounding = nearest"),
            { "2: \"nearest\" is not a rounding (half-up, half-even, up or down)" } },
        LoadErrorCase { "Split", WithDefault("[tariff]\nsplit = end"),
            { "2: \"end\" is not a split (blocks or start)" } },
        LoadErrorCase { "NegativeMinimum", WithDefault("[tariff]\nminimum = -1"),
            { "2: \"-1\" is not an amount: amounts are never negative" } },
        LoadErrorCase { "SevenDecimals", Zones + "default * * 1.1234567\n",
            { "4: \"1.1234567\" has more than 6 decimals" } },
        LoadErrorCase { "DecimalComma", Zones + "default * * 1,5\n",
            { "4: \"1,5\" is not an amount (digits, and decimals after a point)" } },
        LoadErrorCase { "Exponent", Zones + "default * * 1e3\n",
            { "4: \"1e3\" is not an amount (digits, and decimals after a point)" } },
        LoadErrorCase { "NoDigitBeforeThePoint", Zones + "default * * .5\n",
            { "4: \".5\" is not an amount (digits, and decimals after a point)" } },
        LoadErrorCase { "NoDigitAfterThePoint", Zones + "default * * 5.\n",
            { "4: \"5.\" is not an amount (digits, and decimals after a point)" } },
        LoadErrorCase { "ThirteenIntegerDigits", Zones + "default * * 1234567890123\n",
            { "4: \"1234567890123\" is too large: at most 12 digits before the point" } },
        LoadErrorCase { "HolidayRule", WithDefault("[holidays]\n01-01 New Year\n13-01 Nothing"),
            { "3: \"13-01\" is not a day of the year" } },
        LoadErrorCase { "ZoneWithoutEquals", "[zones]\nmobile 07\n",
            { "0: the tariff has no zones: [zones] lists none",
                "2: \"mobile 07\" is not a zone: it needs \"=\" and the zone's prefixes" } },
        LoadErrorCase { "ZoneNameWithABlank", WithDefault("[zones]\nmo bile = 07"),
            { "2: \"mo bile\" is not a zone name (letters, digits, \"_\", \"-\" and \".\", no blanks)" } },
        LoadErrorCase { "ZoneTwiceInAnotherCase",
            "[zones]\nmobile = 07\nMobile = 017\n[rates]\nmobile * * 1\n",
            { "3: zone \"Mobile\" is listed on line 2 already" } },
        LoadErrorCase { "PrefixNotDigits",
            WithDefault("[zones]\nmobile = 07x +7 ++7 +\n[rates]\nmobile * * 1"),
            { "2: \"07x\" is not a prefix (digits after an optional \"+\", or a lone \"+\")",
                "2: \"++7\" is not a prefix (digits after an optional \"+\", or a lone \"+\")" } },
        LoadErrorCase { "HashWithoutABlankIsNoComment",
            WithDefault("[zones]\nfree = 0800 0808#x\n[rates]\nfree * * 0"),
            { "2: \"0808#x\" is not a prefix (digits after an optional \"+\", or a lone \"+\")" } },
        LoadErrorCase { "PrefixTwiceInOneZone",
            WithDefault("[zones]\nmobile = 07 017 07\n[rates]\nmobile * * 1"),
            { "2: prefix \"07\" is listed on line 2 already" } },
        LoadErrorCase { "PrefixTwiceInTwoZones",
            WithDefault("[zones]\nmobile = 07\nintl = 00 07\n[rates]\nmobile * * 1\nintl * * 1"),
            { "3: prefix \"07\" is listed on line 2 already" } },
        LoadErrorCase { "TooFewFields", Zones + "default * 8\n",
            { "4: a rate needs a zone, days, hours and a rate per minute: \"default * 8\"" } },
        LoadErrorCase { "ZoneNotListed", Zones + "default * * 1\ndefualt * * 2\n",
            { "5: \"defualt\" is not a zone of [zones]" } },
        LoadErrorCase { "HoursWithOneDigit", Zones + "default * 8:00-18:00 8\n",
            { "4: \"8:00-18:00\" is not hours (HH:MM-HH:MM, HH:MM:SS-HH:MM:SS, or * for the whole day)" } },
        LoadErrorCase { "HourAbove24", Zones + "default * 25:00-08:00 8\n",
            { "4: \"25:00-08:00\" is not hours (HH:MM-HH:MM, HH:MM:SS-HH:MM:SS, or * for the whole day)" } },
        LoadErrorCase { "PastMidnight", Zones + "default * 08:00-24:00:01 8\n",
            { "4: \"08:00-24:00:01\" is not hours (HH:MM-HH:MM, HH:MM:SS-HH:MM:SS, or * for the whole "
              "day)" } },
        LoadErrorCase { "Minute60", Zones + "default * 08:00-18:60 8\n",
            { "4: \"08:00-18:60\" is not hours (HH:MM-HH:MM, HH:MM:SS-HH:MM:SS, or * for the whole day)" } },
        LoadErrorCase { "BeginsAt24", Zones + "default * 24:00-08:00 8\n",
            { "4: \"24:00-08:00\" begins at 24:00, which only ends hours" } },
        LoadErrorCase { "UnknownOption", Zones + "default * * 8 fees=5\n",
            { "4: \"fees=5\" is not an option (fee=, minimum=, blocks=A/B or after=N)" } },
        LoadErrorCase { "OptionWithoutValue", Zones + "default * * 8 fee\n",
            { "4: \"fee\" is not an option (fee=, minimum=, blocks=A/B or after=N)" } },
        LoadErrorCase { "OptionTwice", Zones + "default * * 8 fee=1 FEE=2\n", { "4: fee= is given twice" } },
        LoadErrorCase { "BlocksOfZeroSeconds", Zones + "default * * 8 blocks=0/60\n",
            { "4: \"blocks=0/60\" is not blocks: blocks=A/B, the first block A seconds and each further one "
              "B, whole "
              "seconds from 1 to 1000000000" } },
        LoadErrorCase { "BlocksWithoutSlash", Zones + "default * * 8 blocks=60\n",
            { "4: \"blocks=60\" is not blocks: blocks=A/B, the first block A seconds and each further one B, "
              "whole "
              "seconds from 1 to 1000000000" } },
        LoadErrorCase { "AfterNotANumber", Zones + "default * * 8\ndefault * * 4 after=1h\n",
            { "5: \"after=1h\" is not after=N, whole seconds from 0 to 1000000000" } },
        LoadErrorCase { "FeeOnAnAfterRow", Zones + "default * * 8\ndefault * * 4 after=60 fee=1\n",
            { "5: fee= belongs to a row a call can begin under: this row has after=" } },
        LoadErrorCase { "ControlCharacter",
            WithDefault("[tariff]\nname = a\x01"
                        "b"),
            { "2: a control character (0x01) is not text" } },
        LoadErrorCase { "LoneCarriageReturn", WithDefault("[tariff]\rname = a"),
            { "1: a control character (0x0D) is not text" } },
        LoadErrorCase { "NotUtf8", WithDefault("[tariff]\nname = caf\xE9"), { "2: the text is not UTF-8" } },
        LoadErrorCase {
            "OverlongUtf8", WithDefault("[tariff]\nname = \xC0\xAF"), { "2: the text is not UTF-8" } },
        LoadErrorCase {
            "NoZones", "[tariff]\nname = Empty\n", { "0: the tariff has no zones: [zones] lists none" } },
        LoadErrorCase { "EmptyFile", "", { "0: the tariff has no zones: [zones] lists none" } }),
    [](const auto& info) { return std::string(info.param.name); });

// Every moment of a zone priced by exactly one of its rows without after=.
INSTANTIATE_TEST_SUITE_P(Coverage, TariffLoadErrors,
    ::testing::Values(LoadErrorCase { "WeekdaysOnly", Zones + "default Mon-Fri * 8\n",
                          { "2: zone \"default\" has no rate on Sat, Sun from 00:00 to 24:00" } },
        // kppp's last minute: a band that ends at 17:59 leaves 17:59 to 18:00 unpriced.
        LoadErrorCase { "BandEndingAt1759", Zones + "default * 08:00-17:59 8\ndefault * 18:00-08:00 4\n",
            { "2: zone \"default\" has no rate on Mon, Tue, Wed, Thu, Fri, Sat, Sun from 17:59 to 18:00" } },
        LoadErrorCase { "SecondsMissing", Zones + "default * 08:00:00-17:59:59 8\ndefault * 18:00-08:00 4\n",
            { "2: zone \"default\" has no rate on Mon, Tue, Wed, Thu, Fri, Sat, Sun from 17:59:59 to "
              "18:00" } },
        // "Last match wins" cannot happen: two rows for one moment are refused.
        LoadErrorCase { "Overlap",
            Zones + "default Mon-Fri 08:00-18:00 8\ndefault Mon-Fri 17:00-08:00 4\ndefault Sat,Sun * 3\n",
            { "5: zone \"default\" on Mon, Tue, Wed, Thu, Fri from 17:00 to 18:00 is priced by line 4 "
              "too" } },
        LoadErrorCase { "OverlapAcrossMidnight", Zones + "default * 22:00-06:00 4\ndefault * 05:00-22:00 8\n",
            { "5: zone \"default\" on Mon, Tue, Wed, Thu, Fri, Sat, Sun, Hol from 05:00 to 06:00 is priced "
              "by "
              "line 4 too" } },
        LoadErrorCase { "SameRowTwice", Zones + "default * * 8\ndefault * * 8\n",
            { "5: zone \"default\" on Mon, Tue, Wed, Thu, Fri, Sat, Sun, Hol from 00:00 to 24:00 is priced "
              "by line 4 too" } },
        LoadErrorCase { "HolidaysNeedARate", "[holidays]\n12-25\n" + Zones + "default Mon-Sun * 8\n",
            { "4: zone \"default\" has no rate on Hol from 00:00 to 24:00" } },
        LoadErrorCase { "ZoneWithoutRows", "[zones]\ndefault =\nfree = 0800\n[rates]\ndefault * * 1\n",
            { "3: zone \"free\" has no rate on Mon, Tue, Wed, Thu, Fri, Sat, Sun from 00:00 to 24:00" } },
        LoadErrorCase { "AfterRowsOfOneLevelOverlap",
            Zones + "default * * 8\ndefault Mon * 4 after=60\ndefault Mon-Tue 12:00-13:00 2 after=60\n",
            { "6: zone \"default\" after 60 s on Mon from 12:00 to 13:00 is priced by line 5 too" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TariffReader, AcceptsWhatTheChecksAllow)
{
    // Hol needs no row while there are no holiday rules; wrapping hours and
    // 24:00; rows with after= that cover part of the week; a range of days
    // past Sunday; a lone "+"; blocks on a row with after=.
    const std::string text = Zones
        + "default Mon-Fri 08:00-18:00 8\n"
          "default Mon-Fri 18:00-08:00 4\n"
          "default Sat-Sun 00:00-24:00 3\n"
          "default Fri-Mon 12:00-12:00 2 after=600 blocks=60/60\n"
          "default Wed 09:00:30-09:00:45 1 after=600\n";
    EXPECT_EQ(Errors(text), std::vector<std::string> {});
    EXPECT_EQ(Errors(WithDefault("[zones]\nintl = + 00\n[rates]\nintl * * 30")), std::vector<std::string> {});
    // The same hours written as a wrap from a time to itself: the whole day.
    EXPECT_EQ(Errors(Zones + "default * 06:00-06:00 8\n"), std::vector<std::string> {});
}

TEST(TariffReader, ARefusedRowHidesItsZonesGapsButNotTheOthers)
{
    EXPECT_EQ(Errors("[zones]\ndefault =\nfree = 0800\n[rates]\ndefault Mon-Fri * 8\ndefault Sat,Sun * x\n"),
        (std::vector<std::string> {
            "3: zone \"free\" has no rate on Mon, Tue, Wed, Thu, Fri, Sat, Sun from 00:00 "
            "to 24:00",
            "6: \"x\" is not an amount (digits, and decimals after a point)" }));
}

TEST(TariffReader, MessageNamesTheFileAndTheLine)
{
    EXPECT_EQ(TariffReader::Message("rates.tariff", { 12, "\"Mon-Fry\" is not a day" }),
        "rates.tariff, line 12: \"Mon-Fry\" is not a day");
    EXPECT_EQ(TariffReader::Message("rates2.tariff", { 0, "the tariff has no zones: [zones] lists none" }),
        "rates2.tariff: the tariff has no zones: [zones] lists none");
}

// ------------------------------------------------------------------ limits

TEST(TariffReaderLimits, PrefixesUpTo30Digits)
{
    const std::string thirty(30, '4');
    EXPECT_EQ(Errors(WithDefault("[zones]\nintl = +" + thirty + "\n[rates]\nintl * * 1")),
        std::vector<std::string> {});
    EXPECT_EQ(Errors(WithDefault("[zones]\nintl = " + thirty + "4\n[rates]\nintl * * 1")),
        std::vector<std::string> {
            "2: \"4444444444444444444444444444444\" is longer than a prefix may be (30 digits)" });
}

TEST(TariffReaderLimits, AmountsUpToTwelveIntegerDigits)
{
    const TariffReading largest = TariffReader::Read(Zones + "default * * 999999999999.999999\n", "t");
    ASSERT_TRUE(largest.Loaded);
    EXPECT_EQ(largest.Loaded->Rows()[0].Rate, LargestAmount);
    // Leading zeros are no digits of the amount.
    EXPECT_EQ(Errors(Zones + "default * * 0000000000000008.5\n"), std::vector<std::string> {});
}

TEST(TariffReaderLimits, BlocksAndAfterUpTo10To9Seconds)
{
    EXPECT_EQ(Errors(Zones + "default * * 1 blocks=1000000000/1000000000\ndefault * * 2 after=1000000000\n"),
        std::vector<std::string> {});
    EXPECT_EQ(Errors(Zones + "default * * 1 blocks=1000000001/1\n").size(), 1u);
    EXPECT_EQ(Errors(Zones + "default * * 1\ndefault * * 2 after=1000000001\n").size(), 1u);
    EXPECT_EQ(Errors(Zones + "default * * 1\ndefault * * 2 after=99999999999\n").size(), 1u);
}

TEST(TariffReaderLimits, KeepsTheFirstThousandErrors)
{
    std::string text = WithDefault("[tariff]");
    for (int i = 0; i < 1500; ++i)
        text += "x\n";
    const TariffReading reading = TariffReader::Read(text, "rates.tariff");
    EXPECT_FALSE(reading.Loaded);
    ASSERT_EQ(reading.Errors.size(), TariffReader::KeptErrors);
    EXPECT_EQ(reading.MoreErrors, 500u);
    EXPECT_EQ(reading.Errors.front().Line, 6);
    EXPECT_EQ(reading.Errors.back().Line, 1005);
}

TEST(TariffReaderLimits, QuotesAtMost40Characters)
{
    const std::string day = "Mondaytuesdaywednesdaythursdayfridaysaturdaysunday";
    EXPECT_EQ(Errors(Zones + "default " + day + " * 8\n"),
        std::vector<std::string> { "4: \"Mondaytuesdaywednesdaythursdayfridaysatu...\" is not a day" });
    // Cut between characters, not inside one.
    const std::string wide = "\xC3\xA9" + std::string(39, 'x') + "\xC3\xA9\xC3\xA9";
    EXPECT_EQ(Errors(Zones + "default " + wide + " * 8\n"),
        std::vector<std::string> { "4: \"\xC3\xA9" + std::string(39, 'x') + "...\" is not a day" });
}

TEST(TariffReaderLimits, FilesUpTo64Megabytes)
{
    TempFolder folder;
    // A sound tariff padded with empty lines to exactly the limit is read;
    // one byte more is refused unread.
    std::string text = WithDefault("[tariff]");
    text.resize(TariffReader::LargestFile, '\n');
    folder.Write("rates.tariff", text);
    const TariffReading fits = TariffReader::ReadFile(folder.File("rates.tariff"), "rates.tariff");
    EXPECT_TRUE(fits.Loaded);
    text += '\n';
    folder.Write("rates.tariff", text);
    const TariffReading larger = TariffReader::ReadFile(folder.File("rates.tariff"), "rates.tariff");
    EXPECT_FALSE(larger.Loaded);
    ASSERT_EQ(larger.Errors.size(), 1u);
    EXPECT_EQ(larger.Errors[0].Line, 0);
    EXPECT_EQ(larger.Errors[0].Text, "the file is larger than a tariff may be (64 MB)");
}

TEST(TariffReader, AFileThatCannotBeRead)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.File("rates.tariff"));
    const TariffReading reading = TariffReader::ReadFile(folder.File("rates.tariff"), "rates.tariff");
    EXPECT_FALSE(reading.Loaded);
    ASSERT_EQ(reading.Errors.size(), 1u);
    EXPECT_EQ(reading.Errors[0].Line, 0);
    EXPECT_TRUE(reading.Errors[0].Text.starts_with("cannot be read: ")) << reading.Errors[0].Text;
}

} // namespace

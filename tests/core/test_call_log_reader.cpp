// Reading the call log back: the lines exactly as the call window loads
// them, the fields of a line whose name and cost may hold commas, the cost
// and date texts as the program writes them, and logs written by CallLog.

#include "core/CallLog.h"
#include "core/CallLogReader.h"
#include "core/CallLogText.h"
#include "core/CostText.h"
#include "core/Cp1252.h"
#include "core/DateTimeText.h"
#include "core/Errors.h"
#include "core/FinishCall.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tellaro;
using namespace std::string_literals;

namespace {

// Checks that CallLogReader finds in a log the lines CallLog would hold, and in those lines the
// number, name, cost and date. Calls and unreadable lines arrive through two callbacks; helpers
// turn them into strings in order of arrival, so one vector comparison covers content, order and
// line numbers. Tables pin single cases, while larger tests work out the expected result a second
// way: from CallLog's text, from the functions that write costs and dates, or from ReadLine run
// over the loaded text. The regional settings decide how costs and dates are read, so log and
// settings must match in form.
RegionalSettings Point()
{
    // The default settings carry a "." before the decimals and the date form "m/d/yy"; the
    // expected reasons in the ReaderFields cases quote both, so a change of the defaults shows up
    // there.
    return RegionalSettings {};
}

// A German desktop as the program sees it: comma decimals, "." between
// the parts of the date, two-digit years.
RegionalSettings Comma()
{
    RegionalSettings r;
    r.DecimalSeparator = ",";
    r.ThousandSeparator = ".";
    // The slashes are placeholders for DateSeparator, so together with the "." set next the form
    // becomes "dd.MM.yy": 15.03.24 is a date, 15/03/24 is not.
    r.ShortDatePattern = "dd/MM/yy";
    r.DateSeparator = ".";
    return r;
}

// What a read hands over, one entry a line: "call <line> <number>|<name>|<cost>|<date>"
// or "skip <line>".
std::vector<std::string> ReadAllLines(const CallLogReader& reader, const std::string& bytes)
{
    // Filled by both callbacks, so calls and skipped lines stay in the order in which the reader
    // met them. A skipped line leaves just its number here; ReadInPlace also keeps the text and
    // the reason.
    std::vector<std::string> seen;
    reader.ReadBytes(
        bytes,
        [&](const LoggedCall& c) {
            seen.push_back("call " + std::to_string(c.Line) + " " + std::string(c.Number) + "|"
                + std::string(c.Name) + "|" + std::to_string(c.Cost) + "|" + std::to_string(c.Date.Year) + "-"
                + std::to_string(c.Date.Month) + "-" + std::to_string(c.Date.Day));
        },
        [&](const UnreadableLogLine& u) { seen.push_back("skip " + std::to_string(u.Line)); });
    return seen;
}

// ---------------------------------------------------------------------------
// Lines, as the call window loads the file.

struct LinesCase
{
    // Added to the failure message, since the test names carry nothing but the case's index.
    const char* what;
    std::string bytes;
    std::vector<std::string> seen;
};

// Carries the parameter for TEST_P. The plain TESTs that share the name do not use this class: the
// table's cases run under "Log/ReaderLines", the plain ones under "ReaderLines".
class ReaderLines : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(ReaderLines, AsTheProgramLoadsThem)
{
    EXPECT_EQ(ReadAllLines(CallLogReader(Point()), GetParam().bytes), GetParam().seen) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Log, ReaderLines,
    ::testing::Values(LinesCase { "a log the program wrote",
                          "Number,Name,Cost,Date\r\n1,A,0.100,3/15/24\r\n2,B,1.000,4/1/24\r\n",
                          { "call 2 1|A|100|2024-3-15", "call 3 2|B|1000|2024-4-1" } },
        LinesCase { "an empty file", "", {} },
        LinesCase { "the header alone", "Number,Name,Cost,Date\r\n", {} },
        LinesCase { "the last line without a line end", "Number,Name,Cost,Date\r\n1,A,0.100,3/15/24",
            { "call 2 1|A|100|2024-3-15" } },
        LinesCase { "line feeds only", "Number,Name,Cost,Date\n1,A,0.100,3/15/24\n2,B,0.200,3/15/24\n",
            { "call 2 1|A|100|2024-3-15", "call 3 2|B|200|2024-3-15" } },
        LinesCase { "carriage returns only", "1,A,0.100,3/15/24\r2,B,0.200,3/15/24",
            { "call 1 1|A|100|2024-3-15", "call 2 2|B|200|2024-3-15" } },
        LinesCase { "a line feed before a carriage return ends two lines",
            "1,A,0.100,3/15/24\n\r2,B,0.200,3/15/24",
            { "call 1 1|A|100|2024-3-15", "call 3 2|B|200|2024-3-15" } },
        LinesCase { "a zero byte ends the log",
            "1,A,0.100,3/15/24\r\n2,B,0.2\0000,3/15/24\r\n3,C,0.300,3/15/24\r\n"s,
            { "call 1 1|A|100|2024-3-15", "skip 2" } },
        LinesCase { "a header again after the log was deleted",
            "Number,Name,Cost,Date\r\n1,A,0.100,3/15/24\r\nNumber,Name,Cost,Date\r\n2,B,0.200,3/16/24\r\n",
            { "call 2 1|A|100|2024-3-15", "call 4 2|B|200|2024-3-16" } },
        LinesCase { "blank lines hold no call",
            "\r\n1,A,0.100,3/15/24\r\n   \r\n\t\r\n\r\n2,B,0.200,3/15/24\r\n\r\n",
            { "call 2 1|A|100|2024-3-15", "call 6 2|B|200|2024-3-15" } },
        LinesCase { "Ctrl-Z is a character of the log, not its end",
            "1,A\x1A"
            "B,0.100,3/15/24\r\n2,B,0.200,3/15/24",
            { "call 1 1|A\x1A"
              "B|100|2024-3-15",
                "call 2 2|B|200|2024-3-15" } },
        LinesCase { "an unreadable line is skipped, the next one read",
            "1,A,0.100,3/15/24\r\nnot a call\r\n2,B,0.200,3/15/24\r\n",
            { "call 1 1|A|100|2024-3-15", "skip 2", "call 3 2|B|200|2024-3-15" } }),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The lines a read visits are the held text's lines, whatever the bytes:
// the reader and CallLog share the load rule.
TEST(ReaderLines, SameLinesAsTheCallWindowHolds)
{
    test::TempFolder folder;
    const std::string path = folder.File("Log.txt");
    // A fixed seed gives the same sequence of bytes on every run, so a failing round can be
    // repeated.
    std::mt19937 random(20240315);
    // Whole calls, fragments and line ends in random order also give the joins between them, such
    // as "\r" followed by "\n", or a call with an "x" stuck to its date. The zero byte needs the
    // count constructor: "\0" as a plain literal would make an empty string.
    const std::string alphabet[]
        = { "1,A,0.100,3/15/24", "x", ",", "\r", "\n", "\r\n", std::string(1, '\0'), " " };
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        // Between 0 and 11 pieces, so an empty file is among the rounds.
        const int pieces = static_cast<int>(random() % 12);
        for (int i = 0; i < pieces; ++i)
            bytes += alphabet[random() % std::size(alphabet)];
        folder.Write("Log.txt", bytes);

        CallLog log;
        // CallLog applies its load rule to the same file that ReadFile opens further down; its
        // Text() is the yardstick for this round.
        log.Load(path);
        const std::string held = log.Text();
        const CallLogReader reader(Point());
        // Each line that is not blank: its number, and its text when it is
        // not a call.
        std::vector<std::string> expected;
        // Splits the held text at CR LF alone, as loading has already turned other line ends into
        // that pair. The alphabet has no header line, so this loop needs no rule for one.
        std::size_t start = 0, number = 0;
        while (start < held.size()) {
            std::size_t end = held.find("\r\n", start);
            if (end == std::string::npos)
                end = held.size();
            const std::string line = held.substr(start, end - start);
            // Counted before the blank test, so a blank line uses up a number although it is not
            // expected from the reader.
            ++number;
            if (line.find_first_not_of(" \t") != std::string::npos)
                expected.push_back(std::to_string(number) + (reader.ReadLine(line) ? "" : " " + line));
            // Steps over the CR LF. After a last line without one, this lands beyond the end of
            // the text and stops the loop.
            start = end + 2;
        }

        std::vector<std::string> seen;
        reader.ReadFile(
            path, [&](const LoggedCall& c) { seen.push_back(std::to_string(c.Line)); },
            [&](const UnreadableLogLine& u) {
                // The text is copied into a string of its own, so the entry does not depend on the
                // reader's data once the callback has returned.
                seen.push_back(std::to_string(u.Line) + " " + std::string(u.Text));
            });
        // Stops at the first round that differs, and prints the bytes with their control
        // characters escaped so that the input can be rebuilt.
        ASSERT_EQ(seen, expected) << "bytes: " << testing::PrintToString(bytes);
    }
}

// ---------------------------------------------------------------------------
// The fields of one line.

struct FieldsCase
{
    const char* what;
    RegionalSettings regional;
    std::string line;
    std::string number, name;
    // In thousandths of the currency unit: "12345.680" is 12345680.
    std::int64_t cost = 0;
    // Also selects the branch in the test: empty means the line must be a call, anything else
    // means it must be refused with a message containing this text.
    std::string reason = {}; // a part of it, for a line that is not a call
};

class ReaderFields : public ::testing::TestWithParam<FieldsCase>
{
};

TEST_P(ReaderFields, NumberFirstDateLastCostBeforeIt)
{
    const FieldsCase& c = GetParam();
    std::string reason;
    const auto call = CallLogReader(c.regional).ReadLine(c.line, &reason);
    // A refused line has no fields to compare, so the test ends here once the message has been
    // checked.
    if (!c.reason.empty()) {
        EXPECT_FALSE(call) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        return;
    }
    // ASSERT rather than EXPECT, because the lines below dereference the result and must not run
    // on an empty one.
    ASSERT_TRUE(call) << c.what << ": " << reason;
    EXPECT_EQ(call->Number, c.number) << c.what;
    EXPECT_EQ(call->Name, c.name) << c.what;
    EXPECT_EQ(call->Cost, c.cost) << c.what;
}

// The first comma ends the number and the last one starts the date; the cost lies before the date,
// and what remains is the name. With comma decimals the cost itself takes up two parts: in
// "0123,Room,3,1,250,15.03.24" the cost is "1,250", or 1250, and the name "Room,3". With a point,
// "0,500" is cut at its comma and "500" has no decimals, so the line is refused. The scientific
// form is scaled as well: 1.234568E7 is 12345680, which makes 12345680000 thousandths.
INSTANTIATE_TEST_SUITE_P(Log, ReaderFields,
    ::testing::Values(FieldsCase { "plain", Point(), "01234567,Alice Example,0.500,3/15/24", "01234567",
                          "Alice Example", 500 },
        FieldsCase { "a comma in the name", Point(), "0123,Example, Alice,0.500,3/15/24", "0123",
            "Example, Alice", 500 },
        FieldsCase { "commas and digits in the name", Point(), "0123,Room,3,12,0.500,3/15/24", "0123",
            "Room,3,12", 500 },
        FieldsCase { "an empty name", Point(), "0123,,1.250,3/15/24", "0123", "", 1250 },
        FieldsCase { "quotes stay in the name", Point(), "0123,\"Bob\" O'Neil,0.500,3/15/24", "0123",
            "\"Bob\" O'Neil", 500 },
        FieldsCase { "an empty number", Point(), ",Nobody,0.500,3/15/24", "", "Nobody", 500 },
        FieldsCase { "the carrier prefix is part of the number", Point(), "909001234,A,12345.680,3/15/24",
            "909001234", "A", 12345680 },
        FieldsCase { "a comma splits the cost", Comma(), "0123,Alice,0,500,15.03.24", "0123", "Alice", 500 },
        FieldsCase { "a comma splits the cost and the name", Comma(), "0123,Example, Alice,12,083,15.03.24",
            "0123", "Example, Alice", 12083 },
        FieldsCase {
            "digits at the end of the name", Comma(), "0123,Room,3,1,250,15.03.24", "0123", "Room,3", 1250 },
        FieldsCase { "an empty name with comma decimals", Comma(), "0123,,0,050,15.03.24", "0123", "", 50 },
        FieldsCase { "the scientific form", Point(), "1,A,1.234568E7,3/15/24", "1", "A", 12345680000 },
        FieldsCase {
            "the scientific form without decimals", Point(), "1,A,1E7,3/15/24", "1", "A", 10000000000 },
        FieldsCase { "the scientific form with comma decimals", Comma(), "1,A,2,5E8,15.03.24", "1", "A",
            250000000000 },
        FieldsCase { "a negative cost", Point(), "1,A,-0.500,3/15/24", "1", "A", -500 },
        FieldsCase { "three fields", Point(), "0123,Alice,3/15/24", "", "", 0, "fewer than four fields" },
        FieldsCase { "no comma at all", Point(), "garbage", "", "", 0, "fewer than four fields" },
        FieldsCase { "a cost without three decimals", Point(), "0123,Alice,0.5,3/15/24", "", "", 0,
            "\"0.5\" before the date is not a cost with the decimal separator \".\"" },
        FieldsCase { "a comma cost read with a point", Point(), "0123,Alice,0,500,3/15/24", "", "", 0,
            "\"500\" before the date is not a cost" },
        FieldsCase { "a point cost read with a comma", Comma(), "0123,Alice,0.500,15.03.24", "", "", 0,
            "\"0.500\" before the date is not a cost with the decimal separator \",\"" },
        FieldsCase {
            "no digits before the separator", Point(), "0123,Alice,.500,3/15/24", "", "", 0, "not a cost" },
        FieldsCase {
            "blanks around the cost", Point(), "0123,Alice, 0.500,3/15/24", "", "", 0, "not a cost" },
        FieldsCase { "INF is no cost of a call", Point(), "0123,Alice,INF,3/15/24", "", "", 0, "not a cost" },
        FieldsCase { "a date of another form", Point(), "0123,Alice,0.500,2024-03-15", "", "", 0,
            "\"2024-03-15\" is not a date of the form \"m/d/yy\"" },
        FieldsCase {
            "a date that does not exist", Point(), "0123,Alice,0.500,2/30/24", "", "", 0, "is not a date" },
        FieldsCase { "a date form with the regional separator", Comma(), "0123,Alice,0,500,15/03/24", "", "",
            0, "is not a date of the form \"dd.MM.yy\"" }),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---------------------------------------------------------------------------
// Cost texts, both ways.

TEST(ReaderCost, Forms)
{
    const CallLogReader point(Point());
    const CallLogReader comma(Comma());
    EXPECT_EQ(point.ReadCost("0.000"), 0);
    EXPECT_EQ(point.ReadCost("0.063"), 63);
    EXPECT_EQ(point.ReadCost("12345.680"), 12345680);
    // Costs may pass 32 bits: this one is 9999999999 thousandths.
    EXPECT_EQ(point.ReadCost("9999999.999"), 9999999999);
    EXPECT_EQ(point.ReadCost("1E7"), 10000000000);
    // 999999900000000 units times 1000, just below the limit: the next power of ten, 1E15, is
    // reported as too large further down.
    EXPECT_EQ(point.ReadCost("9.999999E14"), 999999900000000000);
    EXPECT_EQ(comma.ReadCost("0,150"), 150);
    EXPECT_EQ(comma.ReadCost("1,234568E7"), 12345680000);
    // The fixed form wants a digit before the separator and exactly three behind it. The
    // scientific form wants a single digit other than 0 before the separator, digits behind a
    // separator if there is one, a capital E, and an exponent without plus sign or leading zero.
    // "1E16" and "1000000000000000.000" keep to these forms and are refused for their size.
    for (const char* text :
        { "", "-", "0", "0.", "0.50", "0.5000", ".500", "0,500", "+0.500", "0.500 ", "1.5E", "1.E7", "0E7",
            "12E7", "1.5e7", "1.5E+7", "1.5E07", "1E16", "NAN", "-INF", "1000000000000000.000" })
        EXPECT_FALSE(point.ReadCost(text)) << text;
    EXPECT_FALSE(comma.ReadCost("0.500"));

    // Costs of the program's forms that 64 bits of thousandths cannot count
    // are told apart from texts that are no cost.
    for (const char* text : { "6.666667E304", "1E15", "-1.797693E308", "1000000000000000.000" })
        EXPECT_TRUE(point.IsCostTooLarge(text)) << text;
    // A false answer does not make the text a cost: the list mixes costs that can be read with
    // texts of no valid form, so callers need ReadCost to tell these apart.
    for (const char* text : { "9.999999E14", "0.150", "1.5E+7", "1E7x", "INF", "", "0,500" })
        EXPECT_FALSE(point.IsCostTooLarge(text)) << text;
    EXPECT_TRUE(comma.IsCostTooLarge("6,666667E304"));
}

// Every cost below 10,000 that the log's fixed form writes reads back as
// its thousandths, in both regional forms.
TEST(ReaderCost, ReadsWhatTheFixedFormWrites)
{
    std::mt19937 random(42);
    for (const RegionalSettings& regional : { Point(), Comma() }) {
        const CallLogReader reader(regional);
        for (int i = 0; i < 20000; ++i) {
            // From 0 to 9,999,999 thousandths, that is 0.000 to 9999.999.
            const std::int64_t thousandths = static_cast<std::int64_t>(random() % 10'000'000);
            // Well inside the thousandth, away from rounding half-way.
            const double cost = (static_cast<double>(thousandths) + 0.3 * (random() % 2)) / 1000.0;
            // With 1234567 thousandths and the extra 0.3 the cost is 1234.5673, which is written
            // as "1234.567" or "1234,567" and must read as 1234567 again. The text goes through
            // Cp1252 because that is the encoding of the bytes the reader works on.
            const std::string text = Utf8ToCp1252Lossy(FormatCostFixed(cost, regional));
            ASSERT_EQ(reader.ReadCost(text), thousandths) << text;
        }
    }
}

// ---------------------------------------------------------------------------
// Date texts, both ways.

struct DateCase
{
    // Pattern and text are given as the settings and a person would write them, in UTF-8; the test
    // converts the text to the log's encoding before it is read.
    std::string pattern;
    std::string separator;
    std::string text;
    CallDate date; // Year 0: not a date
};

class ReaderDate : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(ReaderDate, ByThePattern)
{
    RegionalSettings regional;
    regional.ShortDatePattern = GetParam().pattern;
    regional.DateSeparator = GetParam().separator;
    // Index 2 is March, as the names count from 0. The short and the long name differ here, so
    // "MMM" and "MMMM" can be told apart, and both hold a letter that takes two bytes in UTF-8 but
    // one in Cp1252.
    regional.ShortMonthNames[2] = "Mär";
    regional.LongMonthNames[2] = "März";
    const auto date = CallLogReader(regional).ReadDate(Utf8ToCp1252Lossy(GetParam().text));
    // Year 0 marks a text that must be refused. In the other branch an empty result also fails,
    // because an empty optional equals no date.
    if (GetParam().date.Year == 0)
        EXPECT_FALSE(date) << GetParam().pattern << " " << GetParam().text;
    else
        EXPECT_EQ(date, GetParam().date) << GetParam().pattern << " " << GetParam().text;
}

// Two-digit years up to 68 belong to 2000 and those from 69 on to 1900, so "68" is 2068 and "69"
// is 1969. Two or four digits are taken whichever the pattern asks for, but "024" is not. A
// leading zero on day or month is optional, while a blank at the end is refused. Dots or dashes in
// a pattern stand for themselves; a slash takes the regional separator. A short month name does
// not satisfy "MMMM", and a pattern without a year yields no date.
INSTANTIATE_TEST_SUITE_P(Log, ReaderDate,
    ::testing::Values(DateCase { "m/d/yy", "/", "3/15/24", { 2024, 3, 15 } },
        DateCase { "m/d/yy", "/", "03/05/99", { 1999, 3, 5 } },
        DateCase { "m/d/yy", "/", "12/31/68", { 2068, 12, 31 } },
        DateCase { "m/d/yy", "/", "1/1/69", { 1969, 1, 1 } },
        DateCase { "m/d/yy", "/", "2/29/24", { 2024, 2, 29 } },
        DateCase { "m/d/yy", "/", "2/29/00", { 2000, 2, 29 } },
        DateCase { "m/d/yy", "/", "3/15/2024", { 2024, 3, 15 } }, DateCase { "m/d/yy", "/", "2/29/23", {} },
        DateCase { "m/d/yy", "/", "13/1/24", {} }, DateCase { "m/d/yy", "/", "0/1/24", {} },
        DateCase { "m/d/yy", "/", "3/15/024", {} }, DateCase { "m/d/yy", "/", "3/15", {} },
        DateCase { "m/d/yy", "/", "3/15/24 ", {} }, DateCase { "m/d/yy", "/", "3-15-24", {} },
        DateCase { "m/d/yy", "/", "", {} }, DateCase { "dd/MM/yy", ".", "15.03.24", { 2024, 3, 15 } },
        DateCase { "dd/MM/yy", ".", "15/03/24", {} },
        DateCase { "dd.MM.yyyy", "/", "15.03.24", { 2024, 3, 15 } },
        DateCase { "dd.MM.yyyy", "/", "15.03.2024", { 2024, 3, 15 } },
        DateCase { "yyyy-MM-dd", "/", "2024-03-15", { 2024, 3, 15 } },
        DateCase { "yyyyMMdd", "/", "20240315", { 2024, 3, 15 } },
        DateCase { "d MMM yyyy", "/", "15 Mär 2024", { 2024, 3, 15 } },
        DateCase { "d MMMM yyyy", "/", "15 März 2024", { 2024, 3, 15 } },
        DateCase { "d MMMM yyyy", "/", "15 Mär 2024", {} },
        DateCase { "d MMM yyyy", "/", "15 Jan 2024", { 2024, 1, 15 } },
        DateCase { "ddd dd/MM/yyyy", "/", "Fri 15/03/2024", { 2024, 3, 15 } },
        DateCase { "'Day' d/M/yy", "/", "Day 15/3/24", { 2024, 3, 15 } },
        DateCase { "d/M", "/", "15/3", {} }),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Worked out apart from the reader, so the loops below do not rely on the calendar rules they
// test. The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month)
{
    const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // A year divisible by 100 is a leap year only if 400 divides it too: 2000 has a February 29,
    // 1900 does not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Every day of a century reads back from what FormatDate writes, with the
// patterns desktops use.
TEST(ReaderDate, ReadsWhatFormatDateWrites)
{
    struct Form
    {
        const char* pattern;
        const char* separator;
    };
    // Covers numeric months, short and long month names, a weekday in front, literal dots, and
    // separators other than the slash.
    for (const Form form : { Form { "m/d/yy", "/" }, Form { "dd/MM/yy", "." }, Form { "dd/MM/yyyy", "/" },
             Form { "yyyy/MM/dd", "-" }, Form { "d. MMMM yyyy", "/" }, Form { "dd-MMM-yy", "/" },
             Form { "dddd, d MMMM yyyy", "/" } }) {
        RegionalSettings regional;
        regional.ShortDatePattern = form.pattern;
        regional.DateSeparator = form.separator;
        const CallLogReader reader(regional);
        // These are the hundred years that two digits can name without doubt. One year further,
        // 2069 would be written as "69" and read back as 1969, and the "yy" patterns would fail.
        for (int year = 1969; year <= 2068; ++year) {
            for (int month = 1; month <= 12; ++month) {
                for (int day = 1; day <= DaysInMonth(year, month); ++day) {
                    LocalDateTime when;
                    when.Year = year;
                    when.Month = month;
                    when.Day = day;
                    const std::string text = Utf8ToCp1252Lossy(FormatDate(when, regional));
                    const auto date = reader.ReadDate(text);
                    // Must hold before the next line dereferences the date.
                    ASSERT_TRUE(date) << form.pattern << " " << text;
                    ASSERT_EQ(*date, (CallDate { year, month, day })) << form.pattern << " " << text;
                }
            }
        }
        // 2023 is no leap year and April has 30 days, so neither date exists, and the reader has
        // to refuse both in every form.
        EXPECT_FALSE(reader.ReadDate(Utf8ToCp1252Lossy(FormatDate({ 2023, 2, 29 }, regional))))
            << form.pattern;
        EXPECT_FALSE(reader.ReadDate(Utf8ToCp1252Lossy(FormatDate({ 2024, 4, 31 }, regional))))
            << form.pattern;
    }
}

TEST(ReaderDate, PatternWithoutDayMonthOrYearReadsNoDate)
{
    // The first three patterns lack the year, the day and the month in turn; the empty one lacks
    // all three.
    for (const char* pattern : { "d/M", "M/yy", "d/yy", "" }) {
        RegionalSettings regional;
        regional.ShortDatePattern = pattern;
        EXPECT_FALSE(CallLogReader(regional).DatePatternComplete()) << pattern;
    }
    EXPECT_TRUE(CallLogReader(Comma()).DatePatternComplete());
    // The pattern comes back with the regional separator in place of the slashes, the same wording
    // that the reason for a refused date quotes.
    EXPECT_EQ(CallLogReader(Comma()).DatePattern(), "dd.MM.yy");
}

// ---------------------------------------------------------------------------
// Logs written by CallLog, read back.

TEST(ReaderFile, ReadsBackWhatTheProgramLogged)
{
    test::TempFolder folder;
    const std::string path = folder.File("Log.txt");
    for (const RegionalSettings& regional : { Point(), Comma() }) {
        // The second round needs a fresh log: lines left from the first have point decimals and
        // would not fit the comma settings. Removing a file that is not there is no error, so the
        // first round passes here too.
        std::filesystem::remove(path);
        TCallData data;
        LocalDateTime started;
        started.Year = 2024;
        started.Month = 3;
        started.Day = 15;
        // The start date is handed over as text, so it has to be written with the same settings
        // that the reader gets below.
        data.StartDate = Utf8ToCp1252Lossy(FormatDate(started, regional));
        // The names test commas and a byte above 127. The costs test rounding: 0.15 is logged as
        // 0.150, slightly more than 0.0035 goes up to 0.004, and 1234.5 becomes 1234.500.
        const std::vector<std::pair<std::string, double>> calls
            = { { "Example, Alice", 0.15 }, { "J\xFCrgen", 0.0035000000000000000729 }, { "Bob,2", 1234.5 } };

        CallLog log;
        log.LoadOrStart(path);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            data.LogNumber = "090" + std::to_string(i);
            data.CallName = calls[i].first;
            data.CallCost = calls[i].second;
            // Add, save and load again for each call, so the earlier lines pass through the file
            // several times and must survive that unchanged.
            log.AddCall(CallLogLine(data, regional));
            log.Save(path);
            log.LoadOrStart(path); // the next showing of the call window
        }

        std::vector<std::string> seen;
        // Counted separately, since a line the reader refuses would otherwise show up just as a
        // missing call, without a hint that it was skipped.
        std::size_t skipped = 0;
        CallLogReader(regional).ReadFile(
            path,
            [&](const LoggedCall& c) {
                seen.push_back(
                    std::string(c.Number) + "|" + std::string(c.Name) + "|" + std::to_string(c.Cost));
                EXPECT_EQ(c.Date, (CallDate { 2024, 3, 15 }));
            },
            [&](const UnreadableLogLine&) { ++skipped; });
        EXPECT_EQ(seen,
            (std::vector<std::string> {
                "0900|Example, Alice|150", "0901|J\xFCrgen|4", "0902|Bob,2|1234500" }))
            << folder.Read("Log.txt");
        EXPECT_EQ(skipped, 0u);
    }
}

// ---------------------------------------------------------------------------
// A log's bytes read where they lie (mapped, not loaded first): the same
// calls and lines as reading the loaded text line by line with ReadLine,
// whatever the line ends, the lengths of the lines, where their commas fall
// and which of the cost's and the date's forms they hold.

std::string Shown(const LoggedCall& c)
{
    // Leaves out the line number: ReadInPlace takes it from the call, while ReadLineByLine counts
    // for itself.
    return std::string(c.Number) + "|" + std::string(c.Name) + "|" + std::to_string(c.Cost) + "|"
        + std::to_string(c.Date.Year) + "-" + std::to_string(c.Date.Month) + "-" + std::to_string(c.Date.Day);
}

// Keeps the text and the reason of a refused line as well, so a comparison with ReadLineByLine
// also requires both ways to give the same message.
std::vector<std::string> ReadInPlace(const CallLogReader& reader, std::string_view bytes)
{
    std::vector<std::string> seen;
    reader.Read(
        bytes,
        [&](const LoggedCall& c) { seen.push_back("call " + std::to_string(c.Line) + " " + Shown(c)); },
        [&](const UnreadableLogLine& u) {
            seen.push_back("skip " + std::to_string(u.Line) + " " + std::string(u.Text) + ": " + u.Reason);
        });
    return seen;
}

// The loaded text's lines one at a time: what a read must hand over.
std::vector<std::string> ReadLineByLine(const CallLogReader& reader, const std::string& bytes)
{
    // Applies the load rule first: the text ends at a zero byte and its lines are parted by CR LF,
    // which is why the loop looks for no other line end.
    const AnsiString loaded = LoadedText(bytes);
    std::vector<std::string> seen;
    std::size_t number = 0;
    for (std::size_t pos = 0; pos < loaded.size();) {
        std::size_t end = loaded.find("\r\n", pos);
        if (end == std::string::npos)
            end = loaded.size();
        const std::string line = loaded.substr(pos, end - pos);
        pos = end + 2;
        // Comes before the header and blank lines are passed over, because they count as lines
        // though they yield no entry.
        ++number;
        // The header is recognised by the whole line, wherever in the log it stands; blank means
        // empty or made of spaces and tabs.
        if (line == CallLog::Header || line.find_first_not_of(" \t") == std::string::npos)
            continue;
        std::string reason;
        if (const auto call = reader.ReadLine(line, &reason); call)
            seen.push_back("call " + std::to_string(number) + " " + Shown(*call));
        else
            seen.push_back("skip " + std::to_string(number) + " " + line + ": " + reason);
    }
    return seen;
}

struct InPlaceCase
{
    const char* what;
    RegionalSettings regional;
    std::string bytes;
};

// GoogleTest finds this through the type's namespace and uses it when it prints the parameter.
// Without it the output would be a dump of the object's bytes.
void PrintTo(const InPlaceCase& c, std::ostream* out)
{
    *out << c.what;
}

class ReaderInPlace : public ::testing::TestWithParam<InPlaceCase>
{
};

TEST_P(ReaderInPlace, SameAsLineByLine)
{
    const CallLogReader reader(GetParam().regional);
    const std::string& bytes = GetParam().bytes;
    // Also at the end of a block of its own, so that nothing past the
    // bytes is read (AddressSanitizer sees a read past the copy's end).
    const std::unique_ptr<char[]> alone(new char[bytes.size()]);
    // A std::string keeps a zero behind its last byte, and a zero ends a log, so a read that ran
    // too far could go unnoticed there. The copy has exactly the log's length and no such zero.
    std::memcpy(alone.get(), bytes.data(), bytes.size());
    const std::vector<std::string> expected = ReadLineByLine(reader, bytes);
    EXPECT_EQ(ReadInPlace(reader, bytes), expected) << GetParam().what;
    EXPECT_EQ(ReadInPlace(reader, std::string_view(alone.get(), bytes.size())), expected) << GetParam().what;
}

// Lines of every length from `shortest` on, so that the commas and the line
// end fall on every place of a sixteen-byte block.
std::string GrowingNames(const std::string& cost, const std::string& date, const std::string& lineEnd)
{
    // 48 lengths are three rounds of sixteen. With cost "1.250", date "12/31/24" and CR LF the
    // first line takes 23 bytes and the last 71, and as each line starts where the one before it
    // ended, the starts shift too.
    std::string log;
    for (int length = 0; length < 48; ++length)
        log += "0900" + std::to_string(length) + "," + std::string(length, 'n') + "," + cost + "," + date
            + lineEnd;
    return log;
}

std::string CostsOfEveryForm(const char* separator, const std::string& lineEnd)
{
    std::string log;
    // Mixes valid costs, costs on both sides of the size limit, such as 999999999999999.999 and
    // 1000000000000000.000, and near misses: wrong number of decimals, missing digits, signs,
    // blanks, letters and nothing at all.
    for (std::string cost : { "0.500", "-0.500", "12.345", "123456789012345.678", "999999999999999.999",
             "1000000000000000.000", "1234567890123456.789", "1.234568E7", "1E7", "1.5E7", "1.2", "1.2345",
             ".500", "1.", "-", "+1.000", " 1.000", "1.000 ", "1..000", "1.0a0", "a.000", "1.000E", "" }) {
        // Puts the wanted separator in place of each point. With "::" the text "1..000" becomes
        // "1::::000".
        for (std::size_t at = cost.find('.'); at != std::string::npos; at = cost.find('.', at + 1)) {
            cost.replace(at, 1, separator);
            // Moves to the last byte of the separator just inserted, so the search goes on behind
            // it. When the separator is itself ".", looking at the same place again would never
            // end.
            at += std::strlen(separator) - 1;
        }
        log += "0900,Name," + cost + ",3/15/24" + lineEnd;
        // The same cost after a name that holds a comma, so the name's end has to be found from
        // the right.
        log += "0900,Name, with a comma," + cost + ",3/15/24" + lineEnd;
    }
    return log;
}

RegionalSettings CommaDecimals()
{
    RegionalSettings r = Comma();
    // Turns the date form into "dd/MM/yy", which fits dates such as 31/12/24, while the decimals
    // keep their comma.
    r.DateSeparator = "/";
    return r;
}

// Changes nothing but the decimal separator, so dates stay "m/d/yy". The text may be longer than
// one byte and may hold the comma that also parts the fields.
RegionalSettings Separator(const char* separator)
{
    RegionalSettings r;
    r.DecimalSeparator = separator;
    return r;
}

// Expected values are not listed, since ReadLineByLine supplies them. "\0001" is a zero byte
// followed by "1", so that log is empty for both ways. In the line with 180 commas the number is
// "1" and the name consists of 179 commas, the last one parting it from the cost. In the dates
// case neighbouring lines differ by a byte or so and 3/15/24 returns later, so a date carried over
// from the line above would show as a difference.
INSTANTIATE_TEST_SUITE_P(Log, ReaderInPlace,
    ::testing::Values(InPlaceCase { "line feeds alone, the last line without one", Point(),
                          "Number,Name,Cost,Date\n1,A,0.100,3/15/24\n\n2,B,0.200,3/16/24" },
        InPlaceCase { "carriage returns alone, one at the very end", Point(),
            "1,A,0.100,3/15/24\r2,B,0.200,3/16/24\r\r" },
        InPlaceCase { "CR CR LF and LF CR", Point(),
            "1,A,0.100,3/15/24\r\r\n2,B,0.200,3/16/24\n\r3,C,1.000,1/1/25\r\n" },
        InPlaceCase { "a zero byte within a line ends the text", Point(),
            "1,A,0.100,3/15/24\r\n2,B,0.2\0000,3/15/24\r\n3,C,0.300,3/15/24\r\n"s },
        InPlaceCase {
            "a zero byte after a line end", Point(), "1,A,0.100,3/15/24\r\0002,B,0.200,3/15/24\r\n"s },
        InPlaceCase { "a zero byte first", Point(), "\0001,A,0.100,3/15/24\r\n"s },
        InPlaceCase { "lines of every length, CR LF", Point(), GrowingNames("1.250", "12/31/24", "\r\n") },
        InPlaceCase {
            "lines of every length, LF, long dates", Point(), GrowingNames("7.000", "12/31/2024", "\n") },
        InPlaceCase { "lines of every length, comma decimals", CommaDecimals(),
            GrowingNames("1,250", "31/12/24", "\r") },
        InPlaceCase { "lines of every length, no cost", Point(), GrowingNames("", "12/31/24", "\r\n") },
        InPlaceCase { "a line of 200 bytes without a line end", Point(),
            "1," + std::string(180, ',') + "0.100,3/15/24" },
        InPlaceCase { "costs of every form, point", Point(), CostsOfEveryForm(".", "\r\n") },
        InPlaceCase { "costs of every form, comma", CommaDecimals(), CostsOfEveryForm(",", "\n") },
        InPlaceCase { "costs of every form, a separator of two bytes", Separator("::"),
            CostsOfEveryForm("::", "\r\n") },
        InPlaceCase { "costs of every form, a separator of two bytes with a comma", Separator(",-"),
            CostsOfEveryForm(",-", "\r\n") },
        InPlaceCase { "dates that differ in a byte, dates that are no dates", Point(),
            "1,A,0.100,3/15/24\r\n2,A,0.100,3/15/25\r\n3,A,0.100,3/15/2\r\n4,A,0.100,3/15/24 \r\n"
            "5,A,0.100,2/29/24\r\n6,A,0.100,2/29/23\r\n7,A,0.100,3/15/24\r\n8,A,0.100,13/1/24\r\n"
            "9,A,0.100,\r\n10,A,0.100,3/15/2024\r\n11,A,0.100,03/15/2024\r\n12,A,0.100,3/15/24\r\n" }),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Many lines of mixed fields and line ends, each read both ways.
TEST(ReaderInPlace, MixedLogSameAsLineByLine)
{
    std::mt19937 random(20240315);
    // Captures the generator by reference, so each pick moves the one sequence on; a copy would
    // draw the same value every time. The list must not be empty, as its size is the divisor.
    const auto pick = [&random](const auto& items) { return items[random() % items.size()]; };
    // "0190,5678" holds a comma, so the number read is "0190" and "5678" becomes the start of the
    // name.
    const std::vector<std::string> numbers { "0900", "", "+44 20 7946 0000", "0190,5678", "555" };
    const std::vector<std::string> names { "", "A", "Example, Alice", "J\xFCrgen", std::string(37, 'x'),
        ",,," };
    const std::vector<std::string> costs { "0.100", "12.345", "-1.000", "1.234568E7", "0,100", "1.00", "x" };
    const std::vector<std::string> dates { "3/15/24", "12/31/2024", "2/30/24", "1/1/70", "" };
    const std::vector<std::string> ends { "\r\n", "\n", "\r", "\r\r\n", "\n\n" };
    for (const RegionalSettings& regional : { Point(), CommaDecimals() }) {
        const CallLogReader reader(regional);
        std::string log;
        for (int line = 0; line < 3000; ++line) {
            // About one line in fifty is a header or two blanks, which yield no entry but still
            // move the line numbers on.
            if (random() % 50 == 0)
                log += random() % 2 == 0 ? "Number,Name,Cost,Date" : "  ";
            else
                log += pick(numbers) + "," + pick(names) + "," + pick(costs) + "," + pick(dates);
            log += pick(ends);
        }
        EXPECT_EQ(ReadInPlace(reader, log), ReadLineByLine(reader, log));
    }
}

TEST(ReaderFile, LogThatCannotBeOpened)
{
    test::TempFolder folder;
    const CallLogReader reader(Point());
    // A generic lambda, so that it fits both callbacks although they receive different types.
    const auto nothing = [](const auto&) { ADD_FAILURE() << "nothing should be read"; };
    // One path names a file that was never written, the other a folder; both must end in the same
    // error.
    for (const std::string& path : { folder.File("Log.txt"), folder.Path() }) {
        try {
            // Returning normally is a failure as well, hence the line after the call. The
            // callbacks must not run before the error is thrown.
            reader.ReadFile(path, nothing, nothing);
            ADD_FAILURE() << path << " read";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
    }
}

} // namespace

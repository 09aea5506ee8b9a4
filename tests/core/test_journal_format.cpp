// The journal "calls.csv" written and read back: each kind of call of the
// table in tests/support/JournalCalls.h gives its record and the same call
// again; the Start form both ways; the reader's tolerance of what a
// spreadsheet makes of the file, and each record it cannot read named with
// the line it starts on.

#include "core/CostText.h"
#include "core/Cp1252.h"
#include "core/Error.h"
#include "core/JournalFormat.h"
#include "core/JournalReader.h"

#include "support/JournalCalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;

namespace {

const std::string H = std::string(JournalHeader) + "\r\n";

// Builds the file as it is written: the header once, then the records, which bring their own line
// ends.
std::string Journal(const std::vector<CallRecord>& entries)
{
    std::string text = H;
    for (const CallRecord& e : entries)
        text += JournalRecord(e);
    return text;
}

// What one reading delivered, in the order in which the reader called back.
struct Read
{
    std::vector<JournalCall> calls;
    std::vector<std::string> texts; // each call's texts, copied: the views end with the call
    std::vector<std::string> unreadable; // "<line>: <reason>"
};

// Collects the calls and the unreadable records of a text. A bad header is not collected: that
// exception passes through to the test.
Read ReadJournal(const std::string& text)
{
    Read read;
    JournalReader().Read(
        text,
        [&](const JournalCall& c) {
            // The copied call keeps its numbers, but its texts are views that are no longer valid
            // after the callback. Tests take texts from the joined copy made next.
            read.calls.push_back(c);
            read.texts.push_back(std::string(c.StartText) + "|" + std::string(c.Name) + "|"
                + std::string(c.Number) + "|" + std::string(c.Dialled) + "|" + std::string(c.Line) + "|"
                + std::string(c.Carrier) + "|" + std::string(c.Zone) + "|" + std::string(c.Tariff));
        },
        [&](const UnreadableLogLine& line) {
            read.unreadable.push_back(std::to_string(line.Line) + ": " + line.Reason);
        });
    return read;
}

// The cost a record holds, in thousandths, from its fixed text.
std::int64_t Thousandths(double cost)
{
    // Going through the text gives the same rounding as the record: "0.150" becomes "0150" and
    // then 150. The default settings must produce a point, since erase throws when find has found
    // none.
    std::string text = FormatCostFixed(cost, RegionalSettings {});
    text.erase(text.find('.'), 1);
    return std::stoll(text);
}

TEST(JournalRecord, EveryKindOfCallReadsBackAsItWasWritten)
{
    const std::vector<CallRecord> entries = test::JournalCalls();
    const std::string text = Journal(entries);
    const Read read = ReadJournal(text);
    EXPECT_EQ(read.unreadable, std::vector<std::string> {});
    ASSERT_EQ(read.calls.size(), entries.size());
    // The line on which the next record should start.
    std::size_t line = 2;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        const CallRecord& e = entries[i];
        const JournalCall& c = read.calls[i];
        EXPECT_EQ(c.LineNumber, line);
        const std::string record = JournalRecord(e);
        // A CR LF inside a quoted name counts as well, so a record with "Two\r\nlines" moves the
        // next one on by two lines. The condition k + 1 keeps the look ahead inside the string.
        for (std::size_t k = 0; k + 1 < record.size(); ++k)
            if (record[k] == '\r' && record[k + 1] == '\n')
                ++line;
        // Calls hold Windows-1252 text and the journal UTF-8, hence the conversions. The carrier's
        // caption counts only when a carrier was used, and an empty tariff is written as the
        // default rates file, which differs with and without a carrier.
        EXPECT_EQ(read.texts[i],
            StartText(e.start) + "|" + Cp1252ToUtf8(e.name) + "|" + Cp1252ToUtf8(e.number) + "|"
                + Cp1252ToUtf8(e.dialled) + "|" + Cp1252ToUtf8(e.line) + "|"
                + (e.carrier ? Cp1252ToUtf8(e.carrierCaption) : "") + "|" + Cp1252ToUtf8(e.zone) + "|"
                + (e.tariff.empty() ? (e.carrier ? "rates2.dat" : "rates.dat") : Cp1252ToUtf8(e.tariff)));
        EXPECT_EQ(c.Start.Year, e.start.Year);
        EXPECT_EQ(c.Start.Month, e.start.Month);
        EXPECT_EQ(c.Start.Day, e.start.Day);
        EXPECT_EQ(c.Start.Hour, e.start.Hour);
        EXPECT_EQ(c.Start.Minute, e.start.Minute);
        EXPECT_EQ(c.Start.Second, e.start.Second);
        EXPECT_EQ(c.Start.UtcOffsetMinutes, e.start.UtcOffsetMinutes);
        EXPECT_EQ(c.Seconds, e.seconds);
        // Compared as whole thousandths, which avoids comparing floating-point values.
        EXPECT_EQ(c.Cost, Thousandths(e.cost));
        EXPECT_EQ(c.Outcome, e.outcome);
    }
}

// The bytes themselves: what a spreadsheet and a script rely on.
TEST(JournalRecord, Bytes)
{
    const std::vector<CallRecord> entries = test::JournalCalls();
    EXPECT_EQ(JournalRecord(entries[0]),
        "2027-01-04T17:59:30+01:00,95,Ann Smith,0123 456789,0123 456789,COM3,,,rates.dat,0.150,answered\r\n");
    // A comma or a quote puts the field in quotes, with inner quotes doubled. A number starting
    // with "+" gets an apostrophe in front so that a spreadsheet does not take it for a formula;
    // "1831+44" needs none, as the plus is not first.
    EXPECT_EQ(JournalRecord(entries[1]),
        "2027-01-05T09:00:00-05:30,0,\"Smith, Ann \"\"the boss\"\"\",'+44 20 7946 0958,1831+44 20 7946 0958,"
        "SIP (baresip),\"Cheap, Calls Ltd\",,rates2.dat,0.000,busy\r\n");
    // "=", "@" and "-" at the start are marked in the same way, and the apostrophe goes inside the
    // quotes. The three bytes e2 80 93 are the UTF-8 form of an en dash.
    EXPECT_EQ(JournalRecord(entries[2]),
        "2027-02-28T23:59:59+00:00,0,\"'=HYPERLINK(\"\"http://example.com\"\")\",'@0800 123,'-0800 123,"
        "Acme Voice 4G (7518),,Mobile \xe2\x80\x93 UK,Provider 2027,0.000,no answer\r\n");
    // Control characters are kept, inside quotes; C1 too (0x81 is U+0081).
    EXPECT_EQ(JournalRecord(entries[4]),
        "2027-03-02T12:30:05+01:00,0,\"Two\r\nlines\tand a tab \xc2\x81\",''0170 555,''0170 555,COM1,,,"
        "rates.dat,0.000,failed\r\n");
    // The outer spaces are kept by quoting the field. 39 characters are the start with its comma
    // (26), "0," (2), the quoted name (10) and one comma.
    EXPECT_EQ(JournalRecord(entries[5]).substr(0, 39), "2027-03-03T08:15:00+01:00,0,\" padded \",");
    // Skips the 25 characters of the start and the comma. 90061 seconds are more than a day and
    // are not wrapped, and the large cost has neither digit grouping nor an exponent.
    EXPECT_EQ(JournalRecord(entries[6]).substr(26),
        "90061,,0123 456789,0123 456789,COM3,,,rates.dat,1234568.000,answered\r\n");
}

TEST(StartText, BothWays)
{
    struct Case
    {
        LocalDateTime start;
        const char* text;
    };
    // The last two numbers are milliseconds and the offset in minutes. The 999 does not appear in
    // the text; 345 becomes +05:45 because 5 * 60 + 45 = 345, and -570 becomes -09:30. Second 60
    // is allowed for a leap second.
    const Case cases[] = {
        { { 2027, 1, 4, 17, 59, 30, 0, 60 }, "2027-01-04T17:59:30+01:00" },
        { { 2027, 7, 4, 7, 5, 3, 999, -240 }, "2027-07-04T07:05:03-04:00" },
        { { 2027, 1, 4, 0, 0, 0, 0, 0 }, "2027-01-04T00:00:00+00:00" },
        { { 2028, 2, 29, 23, 59, 60, 0, 345 }, "2028-02-29T23:59:60+05:45" },
        { { 2027, 12, 31, 12, 0, 0, 0, -570 }, "2027-12-31T12:00:00-09:30" },
        { { 2027, 1, 1, 12, 0, 0, 0, 840 }, "2027-01-01T12:00:00+14:00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StartText(c.start), c.text);
        const std::optional<LocalDateTime> read = ReadStartText(c.text);
        ASSERT_TRUE(read);
        // Compared as text because the milliseconds are lost on the way and the structures could
        // differ.
        EXPECT_EQ(StartText(*read), c.text);
        EXPECT_EQ(read->UtcOffsetMinutes, c.start.UtcOffsetMinutes);
    }
    // Several of these lie just past an accepted case: 29 February in 2027 but not in 2028, second
    // 61 but not 60. "2027-1-04T12:00:00+001:00" has the right 25 characters, so checking the
    // length alone would not catch it.
    for (const char* wrong : { "", "2027-01-04", "2027-01-04 17:59:30+01:00", "2027-01-04T17:59:30Z",
             "2027-01-04T17:59:30+0100", "2027-02-29T12:00:00+01:00", "2027-13-01T12:00:00+01:00",
             "2027-00-10T12:00:00+01:00", "2027-01-32T12:00:00+01:00", "2027-01-04T24:00:00+01:00",
             "2027-01-04T12:60:00+01:00", "2027-01-04T12:00:61+01:00", "2027-01-04T12:00:00+01:60",
             "2027-01-04T12:00:00+19:00", "0000-01-04T12:00:00+01:00", "2027-01-04T12:00:00+01:00 ",
             "2027-1-04T12:00:00+001:00", "2027-01-04T1a:00:00+01:00" })
        EXPECT_FALSE(ReadStartText(wrong)) << wrong;
}

// What a spreadsheet or an editor may make of the file: another order of
// the columns and one more, no optional columns, LF or CR line ends, no
// final line end, a byte order mark, blank lines, fields quoted that need
// not be, a second header where two journals were put together.
TEST(JournalReader, TakesTheFileAsSpreadsheetsSaveIt)
{
    // Has no line end, so that each case can add its own.
    const std::string call = "2027-01-04T17:59:30+01:00,95,Ann,0123,0123,COM3,,,rates.dat,0.150,answered";
    const std::string expected = "2027-01-04T17:59:30+01:00|Ann|0123|0123|COM3|||rates.dat";
    struct Case
    {
        const char* name;
        std::string text;
        std::size_t calls;
        std::string texts; // of the first call
        std::size_t firstLine;
    };
    const Case cases[] = {
        { "as written", H + call + "\r\n", 1, expected, 2 },
        { "line feeds", std::string(JournalHeader) + "\n" + call + "\n" + call + "\n", 2, expected, 2 },
        { "carriage returns", std::string(JournalHeader) + "\r" + call + "\r", 1, expected, 2 },
        { "no final line end", H + call + "\r\n" + call, 2, expected, 2 },
        { "a byte order mark", "\xEF\xBB\xBF" + H + call + "\r\n", 1, expected, 2 },
        { "blank lines", "\r\n" + H + "\r\n\r\n" + call + "\r\n\r\n", 1, expected, 5 },
        { "quoted for no need",
            H
                + "\"2027-01-04T17:59:30+01:00\",\"95\",\"Ann\",0123,0123,\"COM3\",\"\",,"
                  "rates.dat,\"0.150\",\"answered\"\r\n",
            1, expected, 2 },
        { "two journals put together", H + call + "\r\n" + H + call + "\r\n", 2, expected, 2 },
        // Each undone in a place of its own, the first kept while the next is undone.
        { "doubled quotes in several fields",
            H
                + "2027-01-04T17:59:30+01:00,95,\"A "
                  "\"\"b\"\"\",\"\"\"0\"\"\",\"\"\"1\"\"\",\"\"\"2\"\"\",\"\"\"3\"\"\","
                  "\"\"\"4\"\"\",\"\"\"5\"\"\",0.150,answered\r\n",
            1, "2027-01-04T17:59:30+01:00|A \"b\"|\"0\"|\"1\"|\"2\"|\"3\"|\"4\"|\"5\"", 2 },
        { "columns in another order, one more",
            "Outcome,Cost,Note,Number,Name,Seconds,Start\r\nanswered,0.150,hello,0123,Ann,95,"
            "2027-01-04T17:59:30+01:00\r\n",
            1, "2027-01-04T17:59:30+01:00|Ann|0123|||||", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadJournal(c.text);
        EXPECT_EQ(read.unreadable, std::vector<std::string> {});
        ASSERT_EQ(read.calls.size(), c.calls);
        EXPECT_EQ(read.texts[0], c.texts);
        EXPECT_EQ(read.calls[0].LineNumber, c.firstLine);
        // These two hold for the whole table because each case uses 95 seconds and a cost of
        // 0.150.
        EXPECT_EQ(read.calls[0].Seconds, 95);
        EXPECT_EQ(read.calls[0].Cost, 150);
    }
    // An empty file is a journal without calls, not one with a wrong header.
    EXPECT_TRUE(ReadJournal("").calls.empty());
    EXPECT_TRUE(ReadJournal(H).calls.empty());
}

// Each record that is not a call is named with the line it starts on, and
// the reading goes on: the calls around it are read, with their lines.
TEST(JournalReader, NamesEachRecordItCannotReadWithItsLine)
{
    const std::string good = "2027-01-04T17:59:30+01:00,95,Ann,0123,0123,COM3,,,rates.dat,0.150,answered\r\n";
    const std::string text = H + good // 2
        + "2027-01-04T17:59:30+01:00,95,Ann,0123\r\n" // 3
        + "04/01/2027 17:59,95,Ann,0123,0123,COM3,,,rates.dat,0.150,answered\r\n" // 4
        + "2027-01-04T17:59:30+01:00,1:35,Ann,0123,0123,COM3,,,rates.dat,0.150,answered\r\n" // 5
        + "2027-01-04T17:59:30+01:00,-5,Ann,0123,0123,COM3,,,rates.dat,0.150,answered\r\n" // 6
        + "2027-01-04T17:59:30+01:00,95,Ann,0123,0123,COM3,,,rates.dat,\"0,150\",answered\r\n" // 7
        + "2027-01-04T17:59:30+01:00,95,Ann,0123,0123,COM3,,,rates.dat,0.150,Answered\r\n" // 8
        + "2027-01-04T17:59:30+01:00,95,Ren\xe9,0123,0123,COM3,,,rates.dat,0.150,answered\r\n" // 9
        + "2027-01-04T17:59:30+01:00,95,\"Ann\"x,0123,0123,COM3,,,rates.dat,0.150,answered\r\n" // 10
        + "2027-01-04T17:59:30+01:00,95,An\"n,0123,0123,COM3,,,rates.dat,0.150,answered\r\n" // 11
        + "2027-01-04T17:59:30+01:00,95,\"Two\r\nlines\",0123,0123,COM3,,,rates.dat,0.150,answered\r\n" // 12,
                                                                                                        // 13
        + good // 14
        + "2027-01-04T17:59:30+01:00,95,\"never closed,0123,0123,COM3,,,rates.dat,0.150,answered\r\n" // 15
        + good // 16
        + "2027-01-04T17:59:30+01:00,95,Ann,0123,0123,COM3,,,rates.dat,6.666667E304,answered\r\n"; // 17
    const Read read = ReadJournal(text);
    EXPECT_EQ(read.unreadable,
        (std::vector<std::string> {
            "3: 4 fields, the header has 11",
            "4: \"04/01/2027 17:59\" is not a start of the form 2027-01-04T17:59:30+01:00",
            "5: \"1:35\" is not a number of seconds",
            "6: \"-5\" is not a number of seconds",
            "7: \"0,150\" is not a cost with the decimal separator \".\"",
            "8: \"Answered\" is not an outcome (answered, busy, no answer, rejected, failed, cancelled)",
            "9: the text is not valid UTF-8",
            "10: a quoted field must be followed by a comma or the end of the line",
            "11: a quote inside a field that does not start with a quote",
            "15: a quoted field is never closed",
            "17: \"6.666667E304\" is too large a cost to count",
        }));
    ASSERT_EQ(read.calls.size(), 4u);
    EXPECT_EQ(read.calls[0].LineNumber, 2u);
    EXPECT_EQ(read.calls[1].LineNumber, 12u);
    // The start's 25 characters and the bar come first; the name with its CR LF is 10 characters
    // long.
    EXPECT_EQ(read.texts[1].substr(26, 10), "Two\r\nlines");
    EXPECT_EQ(read.calls[2].LineNumber, 14u);
    EXPECT_EQ(read.calls[3].LineNumber, 16u);
}

// Without a usable header no record can be understood, so this is thrown instead of being reported
// line by line.
TEST(JournalReader, AFirstLineThatIsNoJournalHeaderIsAnError)
{
    struct Case
    {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        { "Number,Name,Cost,Date\r\n0123,Ann,0.150,1/4/27\r\n",
            "line 1: \"Number,Name,Cost,Date\" is not a journal's header: the column \"Start\" is missing" },
        { "\r\nStart,Seconds,Name,Number,Outcome\r\n",
            "line 2: \"Start,Seconds,Name,Number,Outcome\" is not a journal's header: the column "
            "\"Cost\" is missing" },
        { "\"Start,Seconds\r\n", "line 1: a quoted field is never closed" },
    };
    for (const Case& c : cases) {
        try {
            ReadJournal(c.text);
            ADD_FAILURE() << c.text;
        } catch (const Error& e) {
            // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace

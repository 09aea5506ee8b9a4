// What the history window shows, without a window: the calls of a journal
// and of the "Log.txt" lines before it, a call added as it ends, the search
// and filters, the totals of what is shown, the month view (the last twelve
// months, the estimate, the dearest numbers) and the export of the rows.

#include "report/HistoryCalls.h"
#include "report/HistoryExport.h"
#include "report/HistoryFilter.h"
#include "report/HistoryMonths.h"

#include "core/CallLogReader.h"
#include "core/Error.h"
#include "core/JournalFormat.h"

#include "support/Throws.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace tellaro;
using namespace tellaro::report;

namespace {

// Must stand above Journal: variables of one file are initialised from top to bottom, and Journal
// starts with a copy of H. The short journal with the broken record further down starts with it
// too.
const std::string H = std::string(JournalHeader) + "\r\n";

// A journal of six calls over three months and a log whose last line the
// journal covers.
const std::string Journal = H
    + "2026-11-30T23:59:59+01:00,60,Ann Smith,0190 5678,0190 5678,COM3,,,rates.dat,0.100,answered\r\n"
      "2026-12-01T09:00:00+01:00,0,\"Smith, Bob\",(0171) 555-12,(0171) 555-12,SIP "
      "(baresip),,,rates.dat,0.000,busy\r\n"
      "2026-12-24T18:00:00+01:00,125,\xc3\x89lodie,+44 20 7946 0958,+44 20 7946 0958,SIP "
      "(baresip),,intl,Acme,2.500,answered\r\n"
      "2027-01-02T10:00:00+01:00,30,Ann Smith,0190 5678,0190 5678,COM3,,,rates.dat,0.050,answered\r\n"
      "2027-01-03T10:00:00+01:00,0,'=SUM(A1),0190 9999,0190 9999,Phone app,,,rates.dat,0.000,cancelled\r\n"
      "2027-01-04T08:00:00+01:00,3600,Carol,0190 5678,0190 5678,COM3,,,rates.dat,1.200,answered\r\n";
// Dates are month/day/year. The byte \xe9 is é in Windows-1252; the tests expect the name back in
// UTF-8, as \xc3\xa9.
const std::string Log = "Number,Name,Cost,Date\r\n"
                        "0190 5678,Ann Smith,0.300,10/5/26\r\n"
                        "0800 1111,Old \xe9,0.020,11/29/26\r\n"
                        "0190 5678,Ann Smith,0.100,11/30/26\r\n"; // the journal's first call

// The defaults give eight calls at fixed indices, on which some tests rely: the two older log
// lines are 0 and 1, the journal's records 2 to 7, and unsaved records follow from 8. A line put
// into Journal or Log shifts these and changes the sums expected below. Unsaved records are
// journal lines without the header.
HistoryCalls Calls(const std::string& journal = Journal, const std::string& log = Log,
    const std::vector<std::string>& unsaved = {})
{
    HistoryCalls calls;
    calls.Read(journal, unsaved, log, CallLogReader(RegionalSettings {}));
    return calls;
}

// The names of the calls at these indices.
std::vector<std::string> Names(const HistoryCalls& calls, const std::vector<std::uint32_t>& indices)
{
    std::vector<std::string> names;
    // The order of the indices is kept, so that comparing the names also checks the order in which
    // the calls were selected.
    for (const std::uint32_t i : indices)
        names.push_back(std::string(calls.Text(calls.At(i).name)));
    return names;
}

TEST(HistoryCalls, TheLogsLinesBeforeTheJournalThenTheJournalsCallsThenTheUnsavedOnes)
{
    const HistoryCalls calls = Calls(Journal, Log,
        { "2027-01-04T09:00:00+01:00,5,Unsaved,0190 5678,0190 5678,COM3,,,rates.dat,0.005,answered\r\n" });
    // An empty filter selects all the calls: two of the log, six of the journal and the unsaved
    // one make nine. The unsaved call starts an hour after Carol's and so comes first.
    EXPECT_EQ(Names(calls, SelectCalls(calls, {})),
        (std::vector<std::string> { "Unsaved", "Carol", "=SUM(A1)", "Ann Smith", "\xc3\x89lodie",
            "Smith, Bob", "Ann Smith", "Old \xc3\xa9", "Ann Smith" }))
        << "newest first; the log's line of the journal's first day is the journal's";
    // An index counts the calls in the order they were read, oldest source first, not in the order
    // shown.
    const HistoryCalls::Call& old = calls.At(1);
    EXPECT_TRUE(old.fromLog);
    // Costs are whole thousandths: 0.020 in the log is 20.
    EXPECT_EQ(old.cost, 20);
    EXPECT_EQ(old.date, (CallDate { 2026, 11, 29 }));
    EXPECT_EQ(calls.Text(old.line), "");
    // Two log lines come first, so index 4 is the journal's third record.
    const HistoryCalls::Call& intl = calls.At(4);
    EXPECT_FALSE(intl.fromLog);
    EXPECT_EQ(calls.Text(intl.startText), "2026-12-24T18:00:00+01:00");
    EXPECT_EQ(intl.seconds, 125);
    EXPECT_EQ(intl.cost, 2500);
    EXPECT_EQ(calls.Text(intl.zone), "intl");
    // The log line left out because the journal covers its day is not reported as a problem.
    EXPECT_EQ(calls.ProblemCount(), 0u);
}

TEST(HistoryCalls, WhatCannotBeReadIsAProblemAndTheRestIsShown)
{
    struct Case
    {
        const char* what;
        std::string journal;
        std::string log;
        std::vector<std::string> names; // newest first
        std::vector<std::string> problems; // file:line: reason's start
    };
    const Case cases[] = {
        { "no files", "", "", {}, {} },
        { "no journal: every line of the log", "", Log, { "Ann Smith", "Old \xc3\xa9", "Ann Smith" }, {} },
        { "a journal that is not one: every line of the log", "Number,Name\r\n1,2\r\n", Log,
            { "Ann Smith", "Old \xc3\xa9", "Ann Smith" }, { "calls.csv:0: line 1: " } },
        { "broken records and lines, each named with its line",
            H
                + "2027-01-02T10:00:00+01:00,thirty,Bad,1,1,COM3,,,,0.050,answered\r\n"
                  "2027-01-02T10:00:00+01:00,30,Good,1,1,COM3,,,,0.050,answered\r\n",
            "Number,Name,Cost,Date\r\nnot a line\r\n", { "Good" },
            { "calls.csv:2: \"thirty\"", "Log.txt:2: " } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HistoryCalls calls = Calls(c.journal, c.log);
        EXPECT_EQ(Names(calls, SelectCalls(calls, {})), c.names);
        // Has to stop the test on a mismatch: the loop below takes its indices from the expected
        // problems and would read past the end of a shorter list.
        ASSERT_EQ(calls.Problems().size(), c.problems.size());
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            const HistoryCalls::Problem& p = calls.Problems()[i];
            EXPECT_TRUE((p.file + ":" + std::to_string(p.line) + ": " + p.reason).starts_with(c.problems[i]))
                << p.file << ":" << p.line << ": " << p.reason;
        }
    }
}

// A call that ends while the window is open reads as the journal's record
// of it would.
TEST(HistoryCalls, ACallAddedAsItEndsIsTheJournalsRecord)
{
    HistoryCalls calls = Calls();
    CallRecord record;
    // The last value is the offset from UTC in minutes: 60 is expected back as +01:00.
    record.start = { 2027, 1, 4, 17, 59, 30, 0, 60 };
    record.seconds = 95;
    record.name = "=Ren\xe9"; // Windows-1252, a formula's start
    record.number = "0190 5678";
    record.dialled = "90900190 5678";
    record.line = "COM3";
    record.logged = true;
    record.cost = 0.15;
    record.outcome = CallOutcome::Answered;
    calls.Add(record);
    // Add puts the call at the end, so the indices of the calls read before stay as they were.
    const HistoryCalls::Call& added = calls.At(calls.Size() - 1);
    EXPECT_EQ(calls.Text(added.name), "=Ren\xc3\xa9");
    EXPECT_EQ(calls.Text(added.startText), "2027-01-04T17:59:30+01:00");
    EXPECT_EQ(added.seconds, 95);
    EXPECT_EQ(added.cost, 150);
    EXPECT_EQ(calls.Text(added.line), "COM3");
    EXPECT_EQ(calls.Text(added.zone), "");
    // 17:59:30 is later than Carol's call at 08:00 on the same day.
    EXPECT_EQ(SelectCalls(calls, {}).front(), calls.Size() - 1) << "the newest";
}

TEST(HistoryFilter, TheSearchAndTheFiltersTogether)
{
    const HistoryCalls calls = Calls();
    struct Case
    {
        const char* what;
        HistoryFilter filter;
        std::vector<std::string> names;
    };
    // The filter's values are the search text, the month, the line and the outcome; one left empty
    // lets all calls through. A month is year * 12 + month - 1, so December 2026 is 2026 * 12 +
    // 11. An empty std::string() as the line is not the same as {}: it asks for calls without a
    // line. The search 017155 matches (0171) 555-12 by its digits, 017155512.
    const Case cases[] = {
        { "a name, case aside", { "ann" }, { "Ann Smith", "Ann Smith", "Ann Smith" } },
        { "part of a name across a comma", { "h, b" }, { "Smith, Bob" } },
        { "a number as written", { "0190 5" }, { "Carol", "Ann Smith", "Ann Smith", "Ann Smith" } },
        { "a number's digits, whatever separates them", { "017155" }, { "Smith, Bob" } },
        { "a number written otherwise", { "0171-555" }, { "Smith, Bob" } },
        { "digits with a letter are no number", { "0171x" }, {} },
        { "a + number", { "+44 20" }, { "\xc3\x89lodie" } },
        { "nothing matches", { "zzz" }, {} },
        { "a month", { "", 2026 * 12 + 11 }, { "\xc3\x89lodie", "Smith, Bob" } },
        { "a month of the log", { "", 2026 * 12 + 10 }, { "Ann Smith", "Old \xc3\xa9" } },
        { "a line", { "", {}, std::string("COM3") }, { "Carol", "Ann Smith", "Ann Smith" } },
        { "the log's lines have no line", { "", {}, std::string() }, { "Old \xc3\xa9", "Ann Smith" } },
        { "an outcome: the log's lines have none", { "", {}, {}, CallOutcome::Answered },
            { "Carol", "Ann Smith", "\xc3\x89lodie", "Ann Smith" } },
        { "all at once", { "ann", 2027 * 12 + 0, std::string("COM3"), CallOutcome::Answered },
            { "Ann Smith" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Names(calls, SelectCalls(calls, c.filter)), c.names);
    }
}

// The totals are those of the calls shown: the log's lines count as
// answered, with no length.
TEST(HistoryFilter, TheTotalsAreOfTheCallsShown)
{
    const HistoryCalls calls = Calls();
    const Tally all = TallyOf(calls, SelectCalls(calls, {}));
    EXPECT_EQ(all.calls, 8u);
    // Two log lines and the journal's four answered calls; the busy and the cancelled one are left
    // out. The outcome filter above differs on purpose of the totals: it finds only the journal's
    // four.
    EXPECT_EQ(all.answered, 6u);
    EXPECT_EQ(all.seconds, 60 + 125 + 30 + 3600);
    EXPECT_EQ(all.cost, 300 + 20 + 100 + 2500 + 50 + 1200);
    // One log line and three journal calls, two of Ann Smith and one of Carol. Had the log's line
    // of 30 November been kept, its 100 would count twice.
    const Tally ann = TallyOf(calls, SelectCalls(calls, { "0190 5678" }));
    EXPECT_EQ(ann.calls, 4u);
    EXPECT_EQ(ann.cost, 300 + 100 + 50 + 1200);
    // Here {} is an empty list of calls, not an empty filter, so the totals are zero.
    EXPECT_EQ(TallyOf(calls, {}).calls, 0u);
}

TEST(HistoryMonths, TheEstimateIsTheCostSoFarAtItsPace)
{
    struct Case
    {
        std::int64_t soFar;
        int passed;
        int days;
        std::int64_t estimate;
    };
    // The estimate is soFar * days / passed, rounded half up: 1 * 31 / 2 = 15.5 gives 16. In the
    // last case soFar * 31 would overflow 64 bits although the result fits. The expected value
    // therefore divides first and scales the remainder apart, where adding 15, half of 30, does
    // the rounding.
    const Case cases[] = {
        { 1000, 10, 31, 3100 },
        { 1000, 3, 31, 10333 }, // 10333.3
        { 1, 2, 31, 16 }, // 15.5, half up
        { 1000, 1, 28, 28000 },
        { 1000, 31, 31, 1000 }, // the whole month has passed
        { 0, 15, 30, 0 },
        { INT64_MAX / 2, 30, 31, INT64_MAX / 2 / 30 * 31 + (INT64_MAX / 2 % 30 * 31 + 15) / 30 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MonthEstimate(c.soFar, c.passed, c.days), c.estimate) << c.soFar << " " << c.passed;
    // Thirty-one times the largest value does not fit in 64 bits, and this has to end in an Error
    // rather than a wrapped number.
    test::Thrown<Error>([] { MonthEstimate(INT64_MAX, 1, 31); });
}

TEST(HistoryMonths, TheLastTwelveMonthsTheEstimateAndTheDearestNumbers)
{
    const HistoryCalls calls = Calls();
    const std::vector<std::uint32_t> all = SelectCalls(calls, {});
    // The date is today, which sets the last of the twelve months and the days passed. Without a
    // month given, the dearest numbers are those of today's month; the 2 limits how many are
    // listed.
    const HistoryMonths view = MonthsOf(calls, all, { 2027, 1, 4 }, std::nullopt, 2);
    ASSERT_EQ(view.months.size(), 12u);
    EXPECT_EQ(view.months.front().year, 2026);
    EXPECT_EQ(view.months.front().month, 2);
    EXPECT_EQ(view.months.back().year, 2027);
    EXPECT_EQ(view.months.back().month, 1);
    std::vector<std::int64_t> costs;
    for (const HistoryMonths::Month& m : view.months)
        costs.push_back(m.tally.cost);
    // From February 2026 on, October is at index 8 with 300. November adds the log's 20 to the
    // journal's 100, and January is 50 + 0 + 1200.
    EXPECT_EQ(costs, (std::vector<std::int64_t> { 0, 0, 0, 0, 0, 0, 0, 0, 300, 120, 2500, 1250 }));
    EXPECT_EQ(view.months[10].tally.calls, 2u) << "the busy call counts as a call";
    EXPECT_EQ(view.costSoFar, 1250);
    // Today counts as passed: the 4th gives 4.
    EXPECT_EQ(view.daysPassed, 4);
    EXPECT_EQ(view.daysInMonth, 31);
    EXPECT_EQ(view.estimate, 9688); // 1250 / 4 x 31 = 9687.5
    ASSERT_EQ(view.top.size(), 2u) << "the two dearest of three";
    EXPECT_EQ(view.top[0].number, "0190 5678");
    EXPECT_EQ(view.top[0].calls, 2u);
    EXPECT_EQ(view.top[0].cost, 1250);
    // Ann Smith's 30 seconds and Carol's 3600 add up under the number they share.
    EXPECT_EQ(view.top[0].seconds, 3630);
    EXPECT_EQ(view.top[0].name, "Carol") << "the latest call's name";
    // Its one call was cancelled and cost nothing, yet the number is listed.
    EXPECT_EQ(view.top[1].number, "0190 9999");

    // Another month's numbers; a month a year ago is out of the chart.
    const HistoryMonths december = MonthsOf(calls, all, { 2027, 1, 4 }, 2026 * 12 + 11, 10);
    // The month given picks the numbers, whatever today is. The limit of 10 is not filled up:
    // December has two numbers, at 2500 and 0.
    ASSERT_EQ(december.top.size(), 2u);
    EXPECT_EQ(december.top[0].number, "+44 20 7946 0958");
    EXPECT_EQ(december.top[1].number, "(0171) 555-12");
    const HistoryMonths later = MonthsOf(calls, all, { 2027, 12, 1 }, std::nullopt, 10);
    EXPECT_EQ(later.months.front().year, 2027);
    EXPECT_EQ(later.months.front().month, 1);
    std::int64_t shown = 0;
    for (const HistoryMonths::Month& m : later.months)
        shown += m.tally.cost;
    EXPECT_EQ(shown, 1250) << "December 2026 is more than eleven months back";
    EXPECT_TRUE(later.top.empty()) << "no call this December";
}

TEST(HistoryExport, TheRowsShownAsCsv)
{
    const HistoryCalls calls = Calls();
    const std::vector<std::uint32_t> rows = SelectCalls(calls, { "", 2027 * 12 + 0 });
    std::vector<std::uint32_t> withOld = rows;
    // Appended after the newer rows: the export keeps the order it is given. A log line has only a
    // date, so the time, the seconds, the line and the outcome stay empty in its row.
    withOld.push_back(1); // the log's line of 29 November
    // The name held as =SUM(A1) gets its apostrophe back on export, as it stands in the journal.
    EXPECT_EQ(HistoryCsv(calls, withOld),
        "Start,Seconds,Name,Number,Line,Zone,Cost,Outcome\r\n"
        "2027-01-04T08:00:00+01:00,3600,Carol,0190 5678,COM3,,1.200,answered\r\n"
        "2027-01-03T10:00:00+01:00,0,'=SUM(A1),0190 9999,Phone app,,0.000,cancelled\r\n"
        "2027-01-02T10:00:00+01:00,30,Ann Smith,0190 5678,COM3,,0.050,answered\r\n"
        "2026-11-29,,Old \xc3\xa9,0800 1111,,,0.020,\r\n");
    // A name with a comma is quoted, so that it stays one field; the brackets in the number need
    // no quotes.
    EXPECT_EQ(HistoryCsv(calls, SelectCalls(calls, { "bob" })),
        "Start,Seconds,Name,Number,Line,Zone,Cost,Outcome\r\n"
        "2026-12-01T09:00:00+01:00,0,\"Smith, Bob\",(0171) 555-12,SIP (baresip),,0.000,busy\r\n");
}

} // namespace

// The reports of logs at their edges: every kind of line end, a zero byte,
// broken lines, numbers called again, a first line far longer than the
// rest, costs that cancel out at the limit of what 64 bits hold and costs
// that overflow it. Each report gives its result, or the error, after the
// unreadable lines before it, and nothing after the zero byte counts.

#include "report/CallRecordWriter.h"
#include "report/CallSummary.h"
#include "report/CostChart.h"
#include "report/ReportCalls.h"

#include "core/CallLogReader.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace tellaro;
using namespace tellaro::report;

namespace {

// The largest cost a log holds: 999,999,999,999,999.999 currency units, so
// that ten of them overflow 64 bits of thousandths.
const std::string Largest = "999999999999999.999";

std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

struct LogCase
{
    const char* what;
    std::string log;
};

std::vector<LogCase> Logs()
{
    std::vector<LogCase> logs;
    logs.push_back({ "every kind of line end",
        "Number,Name,Cost,Date\r\n0101,Ann,1.250,1/2/24\n0102,Bob,2.500,1/3/24\r0103,Cy,0.125,2/3/24\r\n\r\n"
        "\n   \r\nnot a call\r\n0101,Ann B,3.000,1/2/24\n\rNumber,Name,Cost,Date\n0104,Di,x,2/3/24\r"
        "0105,Ed,1.000,2/30/24\r\n0106,Fay,4.000,12/31/23" });
    logs.push_back({ "a zero byte ends the text",
        Lines({ "Number,Name,Cost,Date", "0101,Ann,1.000,1/2/24", "broken", "0102,Bob,2.000,1/3/24" })
            + std::string(1, '\0') + Lines({ "0103,Cy,9.000,1/4/24", "also broken" }) });
    {
        // 40 numbers, 600 calls whose dates go back and forth, some of one
        // number on one day: the latest name is the later line's.
        std::vector<std::string> lines { "Number,Name,Cost,Date" };
        for (int i = 0; i < 600; ++i) {
            const int month = 1 + (i / 40 * 7) % 3, day = 10 + (i / 80) % 2;
            lines.push_back("0" + std::to_string(100 + (i * 7) % 40) + ",N" + std::to_string(i) + ","
                + std::to_string(i % 9) + "." + std::to_string(100 + i % 900).substr(0, 3) + ","
                + std::to_string(month) + "/" + std::to_string(day) + "/24");
            if (i % 97 == 0)
                lines.push_back("broken " + std::to_string(i));
        }
        logs.push_back({ "numbers called again", Lines(lines) });
    }
    {
        // Its first 64 KiB hold two lines: the summary's table is sized for
        // far fewer numbers than the 3000 that follow.
        std::vector<std::string> lines { "Number,Name,Cost,Date", std::string(70000, ' ') };
        for (int i = 0; i < 3000; ++i)
            lines.push_back("0" + std::to_string(i) + ",N,0." + std::to_string(100 + i % 900) + ",1/2/24");
        logs.push_back({ "a first line far longer than the rest", Lines(lines) });
    }
    {
        // Each month's costs cancel out, and so does the total; the number
        // 01's add up beyond 64 bits at its tenth call.
        std::vector<std::string> lines { "Number,Name,Cost,Date" };
        for (int month = 1; month <= 10; ++month) {
            lines.push_back("01,Up," + Largest + "," + std::to_string(month) + "/2/24");
            if (month == 1)
                lines.push_back("bad line");
            lines.push_back("0" + std::to_string(month + 1) + ",Down,-" + Largest + ","
                + std::to_string(month) + "/2/24");
        }
        lines.push_back("another bad line");
        logs.push_back({ "costs that cancel out", Lines(lines) });
    }
    {
        // The total passes 64 bits at its tenth large cost, a few lines into
        // a later piece, with broken lines before and after.
        std::vector<std::string> lines { "Number,Name,Cost,Date" };
        for (int i = 0; i < 30; ++i)
            lines.push_back("0" + std::to_string(i) + ",Small,1.000,1/2/24");
        lines.push_back("broken before");
        for (int i = 0; i < 12; ++i) {
            lines.push_back("0" + std::to_string(50 + i) + ",Large," + Largest + ",1/2/24");
            if (i == 9)
                lines.push_back("broken after");
        }
        logs.push_back({ "the total overflows", Lines(lines) });
    }
    {
        // One number's costs pass 64 bits while the total stays small.
        std::vector<std::string> lines { "Number,Name,Cost,Date" };
        for (int i = 0; i < 12; ++i) {
            lines.push_back("0111,Up," + Largest + ",1/2/24");
            lines.push_back("0" + std::to_string(200 + i) + ",Down,-" + Largest + ",1/2/24");
            if (i == 10)
                lines.push_back("broken between");
        }
        logs.push_back({ "a number's cost overflows", Lines(lines) });
    }
    return logs;
}

// What a report gave: its output, the unreadable lines handed over before
// it ended, and the error it ended with.
struct Outcome
{
    std::string out;
    std::string unreadable;
    std::string error;
};

const RegionalSettings Regional {};

template <typename Report, typename Result>
Outcome Of(const std::string& log, Report& report, const Result& result)
{
    Outcome outcome;
    try {
        ReadReportCalls(
            CallFileKind::Log, log, CallLogReader(Regional),
            [&](const ReportCall& call) { report.Add(call); },
            [&](const UnreadableLogLine& line) {
                outcome.unreadable
                    += std::to_string(line.Line) + ": " + line.Reason + " [" + std::string(line.Text) + "]\n";
            });
        outcome.out = result();
    } catch (const Error& e) {
        outcome.error = e.what();
    }
    return outcome;
}

TEST(Reports, GiveTheirResultOrTheErrorAfterTheLinesBeforeIt)
{
    const std::string tooLarge = "The costs add up to more than this tool can count";
    for (const LogCase& log : Logs()) {
        SCOPED_TRACE(log.what);
        CallSummary summary(3);
        const Outcome summed = Of(log.log, summary, [&] { return summary.Text("."); });
        CostChart chart;
        const Outcome charted = Of(log.log, chart, [&] { return chart.Svg(Regional); });
        std::ostringstream out;
        CallRecordWriter writer(out, CallRecordWriter::Format::Csv, false);
        const Outcome exported = Of(log.log, writer, [&] {
            writer.Finish();
            return out.str();
        });
        EXPECT_EQ(exported.error, "") << "the export adds nothing up";

        const std::string what = log.what;
        if (what == "the total overflows") {
            EXPECT_EQ(summed.error, tooLarge);
            EXPECT_EQ(charted.error, tooLarge);
            // The line before the tenth large cost is named, the one after it not.
            EXPECT_NE(summed.unreadable.find("[broken before]"), std::string::npos) << summed.unreadable;
            EXPECT_EQ(summed.unreadable.find("[broken after]"), std::string::npos) << summed.unreadable;
        } else if (what == "a number's cost overflows" || what == "costs that cancel out") {
            EXPECT_EQ(summed.error, tooLarge);
            EXPECT_EQ(charted.error, "");
        } else {
            EXPECT_EQ(summed.error, "");
            EXPECT_EQ(charted.error, "");
        }
        if (what == "a zero byte ends the text") {
            EXPECT_EQ(summed.out.find("Calls: 2\n"), 0u) << summed.out;
            EXPECT_EQ(summed.unreadable, "3: fewer than four fields (Number,Name,Cost,Date) [broken]\n");
            EXPECT_EQ(exported.out,
                "Number,Name,Cost,Date\r\n0101,Ann,1.000,2024-01-02\r\n0102,Bob,2.000,2024-01-03\r\n");
        }
        if (what == "costs that cancel out") {
            EXPECT_NE(charted.out.find("20 calls, 0.000 in total"), std::string::npos) << charted.out;
            EXPECT_EQ(summed.unreadable, "3: fewer than four fields (Number,Name,Cost,Date) [bad line]\n");
        }
        if (what == "a number's cost overflows") {
            // The error at the tenth large cost, before the broken line after the eleventh.
            EXPECT_EQ(summed.unreadable, "");
        }
        if (what == "numbers called again") {
            EXPECT_NE(summed.out.find("Calls: 600\n"), std::string::npos) << summed.out;
            EXPECT_NE(summed.out.find("(the first 3 of 40 numbers)"), std::string::npos) << summed.out;
        }
    }
}

} // namespace

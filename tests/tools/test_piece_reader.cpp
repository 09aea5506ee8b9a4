// Reading a log in pieces on several threads against reading it in order:
// for logs with every kind of line end, a zero byte, broken lines, numbers
// called again, a first line that misleads the summary's table, and costs
// that overflow, each cut into pieces of many sizes (a piece of one byte
// ends at every line end there is) and read on one to sixteen threads, the
// summary, the export and the chart must be the same bytes, the unreadable
// lines the same in the same order, and an error the same one, after the
// same unreadable lines, as reading in order gives.

#include "tools/CallLogSummary.h"
#include "tools/CallRecordWriter.h"
#include "tools/CostChart.h"
#include "tools/LinePieces.h"
#include "tools/PieceReader.h"

#include "core/CallLogReader.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace tellaro;
using namespace tellaro::logtool;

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
    logs.push_back({ "costs too large for a piece's sums that cancel out",
        Lines({ "Number,Name,Cost,Date", "01," + Largest + ",1/2/24", "bad line",
            "02,-" + Largest + ",1/2/24", "01," + Largest + ",2/2/24", "02,-" + Largest + ",2/2/24",
            "01," + Largest + ",3/2/24", "02,-" + Largest + ",3/2/24", "01," + Largest + ",4/2/24",
            "02,-" + Largest + ",4/2/24", "01," + Largest + ",5/2/24", "02,-" + Largest + ",5/2/24",
            "01," + Largest + ",6/2/24", "02,-" + Largest + ",6/2/24", "01," + Largest + ",7/2/24",
            "02,-" + Largest + ",7/2/24", "01," + Largest + ",8/2/24", "02,-" + Largest + ",8/2/24",
            "01," + Largest + ",9/2/24", "02,-" + Largest + ",9/2/24", "01," + Largest + ",10/2/24",
            "02,-" + Largest + ",10/2/24", "another bad line" }) });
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
        // One number's costs pass 64 bits while the total stays small: the
        // number is counted some calls after its line, and a broken line
        // read in between is named before the error.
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

// What a command gave: its output, the unreadable lines handed over, and
// the error it ended with.
struct Outcome
{
    std::string out;
    std::string unreadable;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& outcome)
{
    return os << "out:\n"
              << outcome.out << "\nunreadable:\n"
              << outcome.unreadable << "error: " << outcome.error;
}

// A command, given the reading (in order, or in pieces) and where the
// unreadable lines go.
using Command = std::function<std::string(
    const std::string& log, const PieceReader* pieces, const CallLogReader::UnreadableSink& unreadable)>;

Outcome Of(const Command& command, const std::string& log, const PieceReader* pieces)
{
    Outcome outcome;
    const auto unreadable = [&](const UnreadableLogLine& line) {
        outcome.unreadable
            += std::to_string(line.Line) + ": " + line.Reason + " [" + std::string(line.Text) + "]\n";
    };
    try {
        outcome.out = command(log, pieces, unreadable);
    } catch (const Error& e) {
        outcome.error = e.what();
    }
    return outcome;
}

const RegionalSettings Regional {};
const CallLogReader Reader(Regional);

Command Summary(std::size_t top)
{
    return [top](const std::string& log, const PieceReader* pieces,
               const CallLogReader::UnreadableSink& unreadable) {
        CallLogSummary summary(log, top);
        if (pieces == nullptr)
            Reader.Read(
                log, [&](const LoggedCall& call) { summary.Add(call); }, unreadable);
        else
            summary.AddAll(*pieces, unreadable);
        return summary.Text(".");
    };
}

Command Export(CallRecordWriter::Format format)
{
    return [format](const std::string& log, const PieceReader* pieces,
               const CallLogReader::UnreadableSink& unreadable) {
        std::ostringstream out;
        CallRecordWriter writer(out, format);
        if (pieces == nullptr)
            Reader.Read(
                log, [&](const LoggedCall& call) { writer.Add(call); }, unreadable);
        else
            writer.AddAll(log, *pieces, unreadable);
        writer.Finish();
        return out.str();
    };
}

std::string Chart(
    const std::string& log, const PieceReader* pieces, const CallLogReader::UnreadableSink& unreadable)
{
    CostChart chart;
    if (pieces == nullptr)
        Reader.Read(
            log, [&](const LoggedCall& call) { chart.Add(call); }, unreadable);
    else
        chart.AddAll(log, *pieces, unreadable);
    return chart.Svg(Regional);
}

const unsigned ThreadCounts[] = { 1, 2, 3, 16 };
const std::size_t PieceSizes[] = { 1, 7, 64, 4096, 1 << 20 };

TEST(PieceReader, GivesWhatReadingInOrderGives)
{
    const struct
    {
        const char* what;
        Command command;
    } commands[] = {
        { "summary, the first 3", Summary(3) },
        { "summary, all", Summary(0) },
        { "export CSV", Export(CallRecordWriter::Format::Csv) },
        { "export JSON", Export(CallRecordWriter::Format::Json) },
        { "chart", Chart },
    };
    for (const LogCase& log : Logs()) {
        SCOPED_TRACE(log.what);
        for (const auto& command : commands) {
            SCOPED_TRACE(command.what);
            const Outcome inOrder = Of(command.command, log.log, nullptr);
            for (const unsigned threads : ThreadCounts) {
                for (const std::size_t pieceSize : PieceSizes) {
                    const PieceReader pieces(Reader, threads, pieceSize);
                    ASSERT_EQ(Of(command.command, log.log, &pieces), inOrder)
                        << threads << " threads, pieces of " << pieceSize << " bytes";
                }
            }
        }
    }
}

// The cases above hold what they are meant to: an error where one is made,
// lines after a zero byte never read.
TEST(PieceReader, CasesHoldTheirFaults)
{
    for (const LogCase& log : Logs()) {
        SCOPED_TRACE(log.what);
        const Outcome summary = Of(Summary(3), log.log, nullptr);
        const Outcome chart = Of(Chart, log.log, nullptr);
        const std::string what = log.what;
        const bool overflows = what == "the total overflows" || what == "a number's cost overflows";
        EXPECT_EQ(summary.error.empty(), !overflows);
        EXPECT_EQ(chart.error.empty(), what != "the total overflows");
        if (overflows) {
            EXPECT_NE(summary.unreadable.find("broken"), std::string::npos) << summary.unreadable;
        }
        if (what == "a zero byte ends the text") {
            EXPECT_EQ(summary.out.find("Calls: 2\n"), 0u) << summary.out;
        }
    }
}

// The pieces are the whole text, cut only just after a line end and never
// inside a carriage return and line feed, whatever the size asked for.
TEST(LinePieces, CutJustAfterLineEnds)
{
    for (const LogCase& log : Logs()) {
        SCOPED_TRACE(log.what);
        for (std::size_t size = 1; size <= 130; size += 3) {
            const std::vector<std::string_view> pieces = LinePieces(log.log, size);
            std::string whole;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                ASSERT_FALSE(pieces[i].empty());
                whole += pieces[i];
                if (i + 1 == pieces.size())
                    break;
                const char last = pieces[i].back();
                ASSERT_TRUE(last == '\r' || last == '\n' || last == '\0')
                    << "piece " << i << " of size " << size;
                ASSERT_FALSE(last == '\r' && pieces[i + 1].front() == '\n')
                    << "piece " << i << " of size " << size;
            }
            ASSERT_EQ(whole, log.log);
        }
    }
    EXPECT_TRUE(LinePieces("", 10).empty());
    EXPECT_EQ(LinePieces("a\r\nb", 0), (std::vector<std::string_view> { "a\r\n", "b" }));
}

// Read in pieces, a log gives the same lines and the same end as read whole:
// the line numbers go on from piece to piece, and the text ends at its zero
// byte wherever the pieces are cut.
TEST(PieceReader, CountsTheLinesOfTheWholeText)
{
    class Count : public PieceSink
    {
    public:
        void Call(std::size_t, const LoggedCall&) override { }
        void Take(std::size_t) override { }
    };
    for (const LogCase& log : Logs()) {
        SCOPED_TRACE(log.what);
        const CallLogReader::TextRead whole = Reader.Read(
            log.log, [](const LoggedCall&) {}, [](const UnreadableLogLine&) {});
        for (const unsigned threads : ThreadCounts) {
            for (const std::size_t pieceSize : PieceSizes) {
                Count count;
                const CallLogReader::TextRead read
                    = PieceReader(Reader, threads, pieceSize)
                          .Read(log.log, count, [](const UnreadableLogLine&) {});
                EXPECT_EQ(read.lines, whole.lines) << threads << " threads, pieces of " << pieceSize;
                EXPECT_EQ(read.size, whole.size) << threads << " threads, pieces of " << pieceSize;
            }
        }
    }
}

// An error thrown while a piece is read comes back on the calling thread in
// that piece's turn, after the unreadable lines before it; the other threads
// have stopped when it does.
TEST(PieceReader, ThrowsAPiecesErrorInItsTurn)
{
    class FailsAtThird : public PieceSink
    {
    public:
        void Call(std::size_t, const LoggedCall& call) override
        {
            if (call.Number == "0103")
                throw Error("third");
        }
        void Take(std::size_t) override { ++taken; }
        int taken = 0;
    };
    const std::string log = Lines({ "0101,A,1.000,1/2/24", "bad 1", "0102,B,1.000,1/2/24", "bad 2",
        "0103,C,1.000,1/2/24", "bad 3", "0104,D,1.000,1/2/24" });
    for (const unsigned threads : ThreadCounts) {
        FailsAtThird sink;
        std::string named;
        try {
            PieceReader(Reader, threads, 1).Read(log, sink, [&](const UnreadableLogLine& line) {
                named += std::to_string(line.Line) + " ";
            });
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "third");
        }
        EXPECT_EQ(named, "2 4 ") << threads << " threads";
        EXPECT_EQ(sink.taken, 4) << threads << " threads";
    }
}

} // namespace

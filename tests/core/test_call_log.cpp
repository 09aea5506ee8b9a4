#include "core/CallLog.h"
#include "core/CallLogText.h"
#include "core/Errors.h"
#include "core/FilePrimitives.h"
#include "core/FinishCall.h"
#include "core/LineEndNormaliser.h"

#include "support/ChildProcess.h"
#include "support/FakeMessageBoxes.h"
#include "support/FaultyFiles.h"
#include "support/FileSizeLimit.h"
#include "support/MemoryLimit.h"
#include "support/TempFolder.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#ifdef _WIN32
#include <atomic>
#include <thread>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tellaro;

namespace {

const std::string H = "Number,Name,Cost,Date";

// ---------------------------------------------------------------------------
// The log's rules, as files before and after.

struct Step
{
    enum Kind
    {
        Show, // the call window is shown: load the log or start a new one
        Call, // a call is finished: its line is added and the log written
        Delete, // the user deletes Log.txt while the program runs
        Rewrite, // another program writes Log.txt in place (same file, new bytes), or makes it
    } kind;
    std::string line;
};

Step Show()
{
    return { Step::Show, {} };
}
Step Call(std::string line)
{
    return { Step::Call, std::move(line) };
}
Step Delete()
{
    return { Step::Delete, {} };
}
Step Rewrite(std::string bytes)
{
    return { Step::Rewrite, std::move(bytes) };
}

struct LogCase
{
    const char* name;
    std::optional<std::string> before; // nothing: no Log.txt
    std::vector<Step> steps;
    std::string after;
};

class LogRules : public ::testing::TestWithParam<LogCase>
{
};

TEST_P(LogRules, GiveTheFileByteForByte)
{
    const LogCase& c = GetParam();
    test::TempFolder folder;
    const std::string path = folder.File("Log.txt");
#ifdef _WIN32
    if (std::string(c.name) == "LogDeletedDuringTheCall")
        GTEST_SKIP() << "POSIX only: a held file deleted by another program loses its name at once (Windows "
                        "before 10 1903, and Wine, keep it until the holder lets it go)";
#endif
    if (c.before)
        folder.Write("Log.txt", *c.before);

    CallLog log;
    for (const Step& step : c.steps) {
        switch (step.kind) {
        case Step::Show:
            log.LoadOrStart(path);
            break;
        case Step::Call:
            log.AddCall(step.line);
            log.Save(path);
            break;
        case Step::Delete:
            std::filesystem::remove(path);
            break;
        case Step::Rewrite: {
            // Truncate and write the same file, as an editor saving in place.
            if (std::filesystem::exists(path))
                std::filesystem::resize_file(path, 0);
            std::FILE* file = std::fopen(path.c_str(), "r+b");
            if (file == nullptr)
                file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(std::fwrite(step.line.data(), 1, step.line.size(), file), step.line.size());
            std::fclose(file);
            break;
        }
        }
    }
    EXPECT_EQ(folder.Read("Log.txt"), c.after);
    EXPECT_EQ(log.Text(), c.after);
    EXPECT_TRUE(log.UnsavedCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(CallLog, LogRules,
    ::testing::Values(LogCase { "NewLogGetsTheHeader", std::nullopt,
                          { Show(), Call("0123,Ann,0.150,2/1/26") }, H + "\r\n0123,Ann,0.150,2/1/26\r\n" },
        LogCase { "EmptyLogGetsNoHeader", "", { Show(), Call("0123,Ann,0.150,2/1/26") },
            "0123,Ann,0.150,2/1/26\r\n" },
        LogCase { "ExistingLogKeepsItsLines", H + "\r\n1,A,1.000,1/1/26\r\n",
            { Show(), Call("2,B,2.000,2/1/26") }, H + "\r\n1,A,1.000,1/1/26\r\n2,B,2.000,2/1/26\r\n" },
        LogCase { "NoFinalLineEndStaysWithout", H + "\r\n1,A,1.000,1/1/26",
            { Show(), Call("2,B,2.000,2/1/26") }, H + "\r\n1,A,1.000,1/1/26\r\n2,B,2.000,2/1/26" },
        LogCase { "CarriageReturnsOnly", H + "\r1,A,1.000,1/1/26\r", { Show(), Call("2,B,2.000,2/1/26") },
            H + "\r\n1,A,1.000,1/1/26\r\n2,B,2.000,2/1/26\r\n" },
        LogCase { "LineFeedsOnly", H + "\n1,A,1.000,1/1/26\n", { Show(), Call("2,B,2.000,2/1/26") },
            H + "\r\n1,A,1.000,1/1/26\r\n2,B,2.000,2/1/26\r\n" },
        LogCase { "MixedLineEnds", H + "\r\n\n\r1,A", { Show(), Call("2,B") }, H + "\r\n\r\n\r\n1,A\r\n2,B" },
        LogCase { "ZeroByteEndsTheText", H + "\r\n1,A" + std::string(1, '\0') + "junk\r\n",
            { Show(), Call("2,B") }, H + "\r\n1,A\r\n2,B" },
        LogCase { "ZeroByteFirstGivesAnEmptyLog", std::string(1, '\0') + "junk\r\n", { Show(), Call("2,B") },
            "2,B\r\n" },
        LogCase { "AnsiBytesKept", H + "\r\n1,Ren\xe9\r\n", { Show(), Call("2,Jos\xe9,\x80") },
            H + "\r\n1,Ren\xe9\r\n2,Jos\xe9,\x80\r\n" },
        LogCase { "TwoCallsInOneRun", std::nullopt,
            { Show(), Call("1,A,0.150,2/1/26"), Show(), Call("2,B,0.200,2/1/26") },
            H + "\r\n1,A,0.150,2/1/26\r\n2,B,0.200,2/1/26\r\n" },
        // A call's line goes into the log as it is when the line is written:
        // a log the user deleted starts anew, its lines are not brought back.
        LogCase { "LogDeletedBetweenCalls", H + "\r\n0,Old,9.000,1/1/26\r\n",
            { Show(), Call("1,A,0.150,2/1/26"), Delete(), Show(), Call("2,B,0.200,2/1/26") },
            H + "\r\n2,B,0.200,2/1/26\r\n" },
        LogCase { "LogDeletedDuringTheCall", H + "\r\n0,Old\r\n", { Show(), Delete(), Call("1,A") },
            H + "\r\n1,A\r\n" },
        LogCase { "LogMadeDuringTheCall", std::nullopt,
            { Show(), Rewrite(H + "\r\n9,Other\r\n"), Call("1,A") }, H + "\r\n9,Other\r\n1,A\r\n" },
        // A log written in place during the call is taken as it is then.
        LogCase { "LogGrownInPlaceDuringTheCall", H + "\r\n0,Old\r\n",
            { Show(), Rewrite(H + "\r\n0,Old\r\n9,Other\r\n"), Call("1,A") },
            H + "\r\n0,Old\r\n9,Other\r\n1,A\r\n" },
        LogCase { "LogRewrittenInPlaceWithLineFeeds", H + "\r\n0,Old\r\n",
            { Show(), Rewrite(H + "\n0,Old\n9,Other"), Call("1,A"), Call("2,B") },
            H + "\r\n0,Old\r\n9,Other\r\n1,A\r\n2,B" },
        LogCase { "LogEmptiedInPlaceDuringTheCall", H + "\r\n0,Old\r\n", { Show(), Rewrite(""), Call("1,A") },
            "1,A\r\n" }),
    [](const auto& info) { return std::string(info.param.name); });

// Two copies of the program on one folder: each call's line goes into the
// log as the other copy left it.
TEST(CallLog, TwoCopiesOnOneFolderKeepEachOthersLines)
{
    for (const bool existing : { false, true }) {
        SCOPED_TRACE(existing ? "an existing log" : "no log yet");
        test::TempFolder folder;
        const std::string path = folder.File("Log.txt");
        const std::string before = existing ? H + "\r\n0,Old\r\n" : "";
        if (existing)
            folder.Write("Log.txt", before);
        CallLog first;
        CallLog second;
        first.LoadOrStart(path); // the first copy starts a call
        second.LoadOrStart(path); // then the second
        second.AddCall("2,Second");
        second.Save(path);
        first.AddCall("1,First");
        first.Save(path);
        EXPECT_EQ(folder.Read("Log.txt"), (existing ? before : H + "\r\n") + "2,Second\r\n1,First\r\n");
    }
}

// Two copies writing at the same moment: the lock every writer takes keeps
// every line of both.
TEST(CallLog, WritersAtTheSameMomentLoseNoLine)
{
    test::TempFolder folder;
    const std::string path = folder.File("Log.txt");
    constexpr int Writers = 3;
    constexpr int Calls = 40;
#ifdef _WIN32
    // Windows locks a file per open, not per process: writers on threads of
    // one process, each with its own log, stand in for the copies.
    std::vector<std::thread> writers;
    std::atomic<int> failed { 0 };
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&, w] {
            for (int c = 0; c < Calls; ++c) {
                CallLog log;
                try {
                    log.LoadOrStart(path);
                    log.AddCall(std::to_string(w) + "," + std::to_string(c));
                    log.Save(path);
                } catch (const std::exception&) {
                    ++failed;
                }
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failed, 0);
#else
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            int failed = 0;
            for (int c = 0; c < Calls; ++c) {
                CallLog log;
                try {
                    log.LoadOrStart(path);
                    log.AddCall(std::to_string(w) + "," + std::to_string(c));
                    log.Save(path);
                } catch (const std::exception&) {
                    ++failed;
                }
            }
            _exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
#endif
    const std::string log = folder.Read("Log.txt");
    EXPECT_EQ(log.rfind(H + "\r\n", 0), 0u);
    for (int w = 0; w < Writers; ++w)
        for (int c = 0; c < Calls; ++c)
            EXPECT_NE(
                log.find("\r\n" + std::to_string(w) + "," + std::to_string(c) + "\r\n"), std::string::npos)
                << w << "," << c;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1 + Writers * Calls);
}

// Long logs are read and checked a piece at a time: the line-end rule must
// hold across the pieces' edges, wherever a line end falls.
TEST(CallLog, LongLogsFollowTheLoadRuleAcrossReadPieces)
{
    // Lines of 40 bytes plus CR LF up to past several pieces of 256 KiB.
    std::string clean;
    while (clean.size() < 700 * 1024)
        clean += "0123456789,Somebody Name,0.150,15/12/26\r\n";
    const std::size_t edge = 256 * 1024;
    struct Case
    {
        const char* name;
        std::function<std::string()> before;
        std::function<std::string()> loaded;
    };
    const std::vector<Case> cases {
        { "clean", [&] { return clean; }, [&] { return clean; } },
        { "CR LF across an edge",
            [&] {
                std::string s = clean;
                s.replace(edge - 1, 2, "\r\n");
                return s;
            },
            [&] {
                std::string s = clean;
                s.replace(edge - 1, 2, "\r\n");
                return s;
            } },
        { "lone LF first in a piece",
            [&] {
                std::string s = clean;
                s[edge] = '\n';
                return s;
            },
            [&] {
                std::string s = clean;
                s[edge] = '\n';
                s.insert(edge, "\r");
                return s;
            } },
        { "lone CR last in a piece",
            [&] {
                std::string s = clean;
                s[edge - 1] = '\r';
                return s;
            },
            [&] {
                std::string s = clean;
                s[edge - 1] = '\r';
                s.insert(edge, "\n");
                return s;
            } },
        { "zero byte in a late piece",
            [&] {
                std::string s = clean;
                s[2 * edge + 7] = '\0';
                return s;
            },
            [&] { return clean.substr(0, 2 * edge + 7); } },
        { "CR at the very end", [&] { return clean + "x\r"; }, [&] { return clean + "x\r\n"; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string path = folder.File("Log.txt");
        folder.Write("Log.txt", c.before());
        CallLog log;
        log.Load(path);
        const std::string loaded = c.loaded();
        EXPECT_TRUE(log.Text() == loaded);
        log.AddCall("1,A");
        log.Save(path);
        const std::string after = loaded
            + (loaded.size() >= 2 && loaded.substr(loaded.size() - 2) == "\r\n" ? "1,A\r\n" : "\r\n1,A");
        EXPECT_TRUE(folder.Read("Log.txt") == after);
        EXPECT_TRUE(log.Text() == after);
    }
}

// A log's line ends come out the same however its bytes are cut into
// pieces: every cut into two pieces and into three, empty ones included.
TEST(CallLogText, LineEndsAreMadeTheSameWhereverThePiecesAreCut)
{
    using Zero = LineEndNormaliser::ZeroByte;
    struct Case
    {
        const char* name;
        std::string bytes;
        Zero zero;
        std::string normalised;
        bool endsWithLineEnd;
    };
    // Lines of many lengths, so that their ends of every kind fall at and
    // around the edges of the blocks the bytes are looked at in.
    std::string lines;
    std::string linesLoaded;
    for (const std::size_t length : { 62, 0, 63, 1, 60, 2, 64, 126, 0, 0, 65, 3 }) {
        const char* const ends[] = { "\r", "\n", "\r\n" };
        lines += std::string(length, 'x') + ends[(lines.size() + length) % 3];
        linesLoaded += std::string(length, 'x') + "\r\n";
    }
    const std::vector<Case> cases {
        { "lines across blocks", lines, Zero::EndsText, linesLoaded, true },
        { "every line end", "a\rb\nc\r\nd\r\r\n\n\n\re", Zero::EndsText,
            "a\r\nb\r\nc\r\nd\r\n\r\n\r\n\r\n\r\ne", false },
        { "a lone CR last", "a\r", Zero::EndsText, "a\r\n", true },
        { "LF CR", "\n\r", Zero::EndsText, "\r\n\r\n", true },
        { "a zero ends a loaded text", std::string("x\r\0\ny", 5), Zero::EndsText, "x\r\n", true },
        { "a zero in a line is left out", std::string("x\r\0\ny\0", 6), Zero::LeftOut, "x\r\n\r\ny", false },
        { "nothing", "", Zero::EndsText, "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NormaliseLineEnds(c.bytes, c.zero == Zero::EndsText), c.normalised);
        const std::size_t n = c.bytes.size();
        for (std::size_t i = 0; i <= n; ++i) {
            for (std::size_t j = i; j <= n; ++j) {
                LineEndNormaliser normaliser(c.zero);
                std::string out;
                for (const std::string_view piece : { std::string_view(c.bytes).substr(0, i),
                         std::string_view(c.bytes).substr(i, j - i), std::string_view(c.bytes).substr(j) })
                    normaliser.Add(piece, out);
                ASSERT_EQ(out, c.normalised) << "cut at " << i << " and " << j;
                EXPECT_EQ(normaliser.Size(), c.normalised.size());
                EXPECT_EQ(normaliser.EndsWithLineEnd(), c.endsWithLineEnd);
            }
        }
    }
}

#ifndef _WIN32
// A log the load rule changes (here: every line end of three kinds, lone
// carriage returns among them) is rewritten from the old file into the new
// one a piece at a time: in a process that may not map as much memory as the
// log holds, it is rewritten as it loads, and the call's line is added.
TEST(CallLog, ALogThatMustBeRewrittenCostsTheMemoryOfAPieceWhateverItsSize)
{
    if (!test::MemoryLimitWorks)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
    constexpr std::uint64_t Limit = 128ull << 20;
    constexpr std::uint64_t LogSize = 160ull << 20;
    const char* const ends[] = { "\r", "\n", "\r\n" };
    const auto line = [](std::uint64_t i) {
        return std::to_string(i) + ",Caller " + std::to_string(i % 1000) + ",0.150,15/12/26";
    };

    test::TempFolder folder;
    const std::string path = folder.File("Log.txt");
    std::uint64_t lines = 0;
    {
        std::ofstream out(path, std::ios::binary);
        std::string block;
        for (std::uint64_t size = 0; size < LogSize; size += block.size()) {
            block.clear();
            while (block.size() < (1u << 20))
                block += line(lines) + ends[lines % 3], ++lines;
            out << block;
        }
    }

    const auto outcome = test::RunInChild([&] {
        const test::MemoryLimit limit(Limit);
        CallLog log;
        log.LoadOrStart(path);
        log.AddCall("1,Late,0.100,1/1/27");
        log.Save(path);
        EXPECT_TRUE(log.UnsavedCalls().empty());
    });
    ASSERT_EQ(outcome, test::ChildOutcome::Passed);

    // The new log, compared a piece at a time with what it must hold.
    std::ifstream in(path, std::ios::binary);
    std::string expected;
    std::string got;
    std::uint64_t at = 0;
    const auto compare = [&] {
        got.resize(expected.size());
        in.read(got.data(), static_cast<std::streamsize>(got.size()));
        got.resize(static_cast<std::size_t>(in.gcount()));
        ASSERT_TRUE(got == expected) << "the rewritten log differs in its " << expected.size()
                                     << " bytes from " << at;
        at += expected.size();
        expected.clear();
    };
    for (std::uint64_t i = 0; i < lines; ++i) {
        expected += line(i) + "\r\n";
        if (expected.size() >= (1u << 20))
            compare();
    }
    expected += "1,Late,0.100,1/1/27\r\n";
    compare();
    EXPECT_EQ(in.peek(), std::ifstream::traits_type::eof()) << "the rewritten log goes on";
}
#endif

// ---------------------------------------------------------------------------
// Appending: a call costs one line, whatever the log's size.

// The file a path names, as the system tells it apart from every other.
std::pair<std::uint64_t, std::uint64_t> FileId(const std::string& path)
{
    FileIdentity identity;
    int code = 0;
    EXPECT_TRUE(ActiveFilePrimitives().identifyPath(path, identity, code)) << path;
    return { identity.device, identity.index };
}

// A log that loads as it is, Tellaro's own or another program's, is read once
// (when the call window is first shown) and then only appended to: the same
// file, not read again. One the load rule changes is written anew, as it
// loads; from then on it is appended to as well.
TEST(CallLog, ALogThatLoadsAsItIsIsAppendedToWithoutReadingItAgain)
{
    struct Case
    {
        const char* name;
        std::string before;
        bool appended; // the same file before and after, not read after the first showing
        std::string after; // after the calls "2,B" and "3,C"
    };
    const std::vector<Case> cases {
        { "Tellaro's", H + "\r\n1,A\r\n", true, H + "\r\n1,A\r\n2,B\r\n3,C\r\n" },
        { "no final line end", H + "\r\n1,A", true, H + "\r\n1,A\r\n2,B\r\n3,C" },
        { "empty", "", true, "2,B\r\n3,C\r\n" },
        { "line feeds only", H + "\n1,A\n", false, H + "\r\n1,A\r\n2,B\r\n3,C\r\n" },
        { "a zero byte", H + "\r\n1,A" + std::string(1, '\0') + "junk\r\n", false,
            H + "\r\n1,A\r\n2,B\r\n3,C" },
        { "a lone carriage return last", H + "\r\n1,A\r", false, H + "\r\n1,A\r\n2,B\r\n3,C\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string path = folder.File("Log.txt");
        folder.Write("Log.txt", c.before);
        const auto file = FileId(path);
        CallLog log;
        log.LoadOrStart(path);
        auto bytesRead = std::make_shared<std::uint64_t>(0);
        {
            test::FaultyFiles counted([bytesRead](FilePrimitives& p) {
                p.readAt = [bytesRead, read = p.readAt](FileHandle h, bool sequential, char* buffer,
                               std::size_t size, std::uint64_t offset) {
                    const std::size_t n = read(h, sequential, buffer, size, offset);
                    *bytesRead += n;
                    return n;
                };
            });
            log.AddCall("2,B");
            log.Save(path);
            log.LoadOrStart(path);
            log.AddCall("3,C");
            log.Save(path);
        }
        EXPECT_EQ(folder.Read("Log.txt"), c.after);
        if (c.appended) {
            EXPECT_EQ(FileId(path), file) << "rewritten into a new file";
#ifndef _WIN32
            // On Windows the log is not kept open between calls (a held file
            // deleted by the user would keep its name, and no new log could
            // start): it is read again at each showing, and still appended to.
            EXPECT_EQ(*bytesRead, 0u) << "read again";
#endif
        } else {
            EXPECT_NE(FileId(path), file) << "a log the load rule changes is written as it loads";
        }
    }
}

// A writer that stops at some moment of its append (a program killed: no
// clean-up of any kind, only the lock goes with it) leaves every earlier line
// and at most the new one missing; a torn line is cut off by the next writer,
// a whole one stays.
TEST(CallLog, AWriterStoppedPartWayLeavesNoHalfLine)
{
    // What a killed program leaves undone: thrown from inside the file layer,
    // past every handler that would clean up after a failed write.
    struct Stopped
    {
    };
    enum class Moment
    {
        BeforeTheLine,
        HalfTheLine,
        AllButItsLastByte,
        BeforeTheFlush,
        BeforeTheNoteIsGone,
    };
    struct Case
    {
        const char* name;
        std::string before;
        Moment moment;
        std::string after; // once the next writer has added "3,C"
        std::optional<std::string> replacedMeanwhile
            = std::nullopt; // by another program, before the next writer
    };
    const std::string log = H + "\r\n1,A\r\n";
    const std::string foreign = H + "\r\n1,A"; // no final line end: the line follows CR LF
    const std::vector<Case> cases {
        { "before the line", log, Moment::BeforeTheLine, log + "3,C\r\n" },
        { "half the line", log, Moment::HalfTheLine, log + "3,C\r\n" },
        { "all but the line feed", log, Moment::AllButItsLastByte, log + "3,C\r\n" },
        { "the line whole, not flushed", log, Moment::BeforeTheFlush, log + "2,B\r\n3,C\r\n" },
        { "flushed, its note left", log, Moment::BeforeTheNoteIsGone, log + "2,B\r\n3,C\r\n" },
        // The line end before the line is whole: it stays, as a line end of
        // the foreign line.
        { "foreign log, half the line", foreign, Moment::HalfTheLine, foreign + "\r\n3,C\r\n" },
        { "foreign log, all but the last byte", foreign, Moment::AllButItsLastByte, foreign + "\r\n3,C\r\n" },
        // Whole, though it has no line end after it.
        { "foreign log, the line whole", foreign, Moment::BeforeTheFlush, foreign + "\r\n2,B\r\n3,C" },
        // The note names a log that is no longer there: the new one keeps its bytes.
        { "log replaced after the stop", log, Moment::HalfTheLine, H + "\r\n9,X\r\n3,C", H + "\r\n9,X" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string path = folder.File("Log.txt");
        folder.Write("Log.txt", c.before);
        {
            CallLog stopped;
            stopped.LoadOrStart(path);
            stopped.AddCall("2,B");
            auto lineWritten = std::make_shared<bool>(false);
            test::FaultyFiles faults([&c, lineWritten](FilePrimitives& p) {
                // The log's handle goes with the stopped program.
                const auto stop = [close = p.close](FileHandle log) {
                    close(log);
                    throw Stopped {};
                };
                p.writeAll = [&c, lineWritten, stop, write = p.writeAll](
                                 FileHandle h, const char* data, std::size_t size) {
                    if (std::string_view(data, size).find("2,B") == std::string_view::npos)
                        return write(h, data, size);
                    const std::size_t part = c.moment == Moment::BeforeTheLine ? 0
                        : c.moment == Moment::HalfTheLine                      ? size / 2
                        : c.moment == Moment::AllButItsLastByte                ? size - 1
                                                                               : size;
                    write(h, data, part);
                    if (part < size)
                        stop(h);
                    *lineWritten = true;
                };
                p.flush = [&c, lineWritten, stop, flush = p.flush](FileHandle h) {
                    if (*lineWritten && c.moment == Moment::BeforeTheFlush)
                        stop(h);
                    flush(h);
                };
                p.truncate = [&c, lineWritten, truncate = p.truncate](FileHandle h, std::uint64_t size) {
                    if (*lineWritten && c.moment == Moment::BeforeTheNoteIsGone)
                        throw Stopped {};
                    truncate(h, size);
                };
            });
            EXPECT_THROW(stopped.Save(path), Stopped);
        }
        if (c.replacedMeanwhile) {
            // A new file (made while the old one is still there, so it is
            // surely another), under the log's name.
            folder.Write("Log.new", *c.replacedMeanwhile);
            std::filesystem::remove(path);
            std::filesystem::rename(folder.File("Log.new"), path);
        }
        CallLog next;
        next.LoadOrStart(path);
        next.AddCall("3,C");
        next.Save(path);
        EXPECT_EQ(folder.Read("Log.txt"), c.after);
        EXPECT_EQ(folder.Read(std::string(CallLog::LockFileName)), "") << "the note outlived its use";
    }
}

TEST(CallLog, AddingALineFollowsTheLineEndRule)
{
    AnsiString text;
    AppendLine(text, "a", true);
    EXPECT_EQ(text, "a\r\n");
    AppendLine(text, "", EndsWithLineEnd(text));
    EXPECT_EQ(text, "a\r\n\r\n");
    AppendLine(text, "b", EndsWithLineEnd(text));
    EXPECT_EQ(text, "a\r\n\r\nb\r\n");
    AnsiString unended = "x";
    AppendLine(unended, "y", EndsWithLineEnd(unended));
    AppendLine(unended, "z", EndsWithLineEnd(unended));
    EXPECT_EQ(unended, "x\r\ny\r\nz");
}

TEST(CallLog, LoadTakesTheFileByTheLoadRule)
{
    test::TempFolder folder;
    folder.Write("Log.txt", "x\ry");
    CallLog log;
    log.Load(folder.File("Log.txt"));
    EXPECT_EQ(log.Text(), "x\r\ny");
}

TEST(CallLog, LoadFailureSaysWhichFile)
{
    test::TempFolder folder;
    CallLog log;
    const std::string missing = folder.File("Log.txt");
    if (const auto e = test::Thrown<FileError>([&] { log.Load(missing); }, "a missing file loaded")) {
        EXPECT_EQ(std::string(e->what()), "Cannot open file " + missing);
    }
    std::filesystem::create_directory(missing); // a folder is no log
    EXPECT_THROW(log.Load(missing), FileError);
    EXPECT_EQ(log.Text(), H + "\r\n");
}

TEST(CallLog, AFolderNamedLikeTheLogIsNoLog)
{
    test::TempFolder folder;
    std::filesystem::create_directory(folder.File("Log.txt"));
    CallLog log;
    log.LoadOrStart(folder.File("Log.txt"));
    EXPECT_EQ(log.Text(), H + "\r\n");
}

// ---------------------------------------------------------------------------
// Finishing a call.

TCallData ACall(const std::string& logPath)
{
    TCallData data;
    data.LogPath = logPath;
    data.CurrentRate = 6;
    data.MinimumCharge = "0";
    data.Mins = 2;
    data.Secs = 30;
    data.LogNumber = "1831,0123";
    data.CallName = "Ren\xe9";
    data.StartDate = "15/12/26";
    return data;
}

RegionalSettings British()
{
    RegionalSettings r;
    r.CurrencySymbol = "£";
    return r;
}

TEST(FinishCall, LogsTheCallThenShowsTheCost)
{
    test::TempFolder folder;
    TCallData data = ACall(folder.File("Log.txt"));
    CallLog log;
    log.LoadOrStart(data.LogPath);
    test::FakeMessageBoxes boxes;
    // The cost is shown while the log is already written.
    std::string fileWhileShown;
    boxes.onShow = [&](const auto&) { fileWhileShown = folder.Read("Log.txt"); };

    FinishCall(data, log, British(), boxes);

    const std::string expected = H + "\r\n1831,0123,Ren\xe9,0.150,15/12/26\r\n";
    EXPECT_EQ(folder.Read("Log.txt"), expected);
    EXPECT_EQ(fileWhileShown, expected);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "The Call Cost £0.150" });
    EXPECT_FALSE(boxes.shown.at(0).typed);
    EXPECT_DOUBLE_EQ(data.CallCost, 0.15);
}

// One call is one line of the log, whatever its name holds.
TEST(FinishCall, ControlCharactersInANameAreLoggedAsBlanks)
{
    test::TempFolder folder;
    TCallData data = ACall(folder.File("Log.txt"));
    data.CallName = "Eve\r\n666,Forged,0.000,1/1/26\x1b\x7f";
    CallLog log;
    log.LoadOrStart(data.LogPath);
    test::FakeMessageBoxes boxes;
    FinishCall(data, log, British(), boxes);
    EXPECT_EQ(folder.Read("Log.txt"), H + "\r\n1831,0123,Eve  666,Forged,0.000,1/1/26  ,0.150,15/12/26\r\n");
}

TEST(FinishCall, CostFieldUsesTheRegionalSeparatorInWindows1252)
{
    test::TempFolder folder;
    TCallData data = ACall(folder.File("Log.txt"));
    RegionalSettings regional;
    regional.DecimalSeparator = "·"; // 0xB7 in Windows-1252
    regional.ThousandSeparator = ".";
    regional.CurrencySymbol = "€";
    regional.CurrencyFormat = CurrencyPlacement::AfterWithSpace;
    data.Hrs = 3; // 3 h 2 min 30 s at 6: 10.95
    CallLog log;
    log.LoadOrStart(data.LogPath);
    test::FakeMessageBoxes boxes;

    FinishCall(data, log, regional, boxes);

    EXPECT_EQ(folder.Read("Log.txt"),
        H
            + "\r\n1831,0123,Ren\xe9,10\xb7"
              "950,15/12/26\r\n");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "The Call Cost 10·950 €" });
}

// ---------------------------------------------------------------------------
// A log that cannot be written: each kind of write failure keeps the old log
// byte for byte, leaves no temporary file, shows no cost, and keeps the call;
// once the fault is gone, the return button pressed again (in the regional
// form of that moment) or the next showing logs it once.

// The files in the folder besides the writers' lock file.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != CallLog::LockFileName)
            names.push_back(entry.path().filename().string());
    return names;
}

#ifdef _WIN32
constexpr int PathNotFound = 3;
#else
constexpr int PathNotFound = 2;
#endif

const std::string OldLog = H + "\r\n0,Old,9.000,1/1/26\r\n1,Older,8.000,1/1/26\r\n";
// The same lines as another program may leave them: the load rule changes
// this log, so it is rewritten (into a new file renamed over it) instead of
// appended to.
const std::string OldLogWithLineFeeds = H + "\n0,Old,9.000,1/1/26\n1,Older,8.000,1/1/26\n";

struct WriteFailure
{
    const char* name;
    const char* logName; // in the test's folder
    const std::string* oldLog; // the log before the call (nullptr: none); it loads as OldLog
    bool inChild; // the fault changes the process for good: a forked child (POSIX only)
    std::function<std::shared_ptr<void>()> fault; // in force while the result lives
    std::string (*message)(const std::string& path); // the code and text of the error
};

enum class Afterwards
{
    ReturnPressedAgain,
    ReturnPressedInAnotherRegion,
    NextShowing,
};

// A fault of tests/support/FaultyFiles.h, in force while the result lives.
std::function<std::shared_ptr<void>()> Faults(const test::FaultyFiles::Change& change)
{
    return [change] { return std::make_shared<test::FaultyFiles>(change); };
}

// The code and text of the error of a system code, whatever the path.
template <int Code> std::string CodeText(const std::string&)
{
    return std::to_string(Code) + " " + FileErrorMessage(Code);
}

const WriteFailure WriteFailureKinds[] {
    { "MissingFolder", "calls/Log.txt", nullptr, false, [] { return std::shared_ptr<void>(); },
        [](const std::string& path) {
            // Windows says the path is not found, POSIX that the file is not.
            const int code = PathNotFound;
            return std::to_string(code) + " Cannot create file " + path;
        } },
    // Appended to: the line's bytes are cut off again.
    { "DiskFullPartWay", "Log.txt", &OldLog, false, Faults(test::FaultyFiles::DiskFullAfter(10)),
        CodeText<112> },
    // Rewritten: the new file is abandoned.
    { "DiskFullPartWayInARewrite", "Log.txt", &OldLogWithLineFeeds, false,
        Faults(test::FaultyFiles::DiskFullAfter(10)), CodeText<112> },
    { "FailedFlush", "Log.txt", &OldLog, false,
        Faults(test::FaultyFiles::FailingFlush(SystemCodes::GeneralFailure)), CodeText<31> },
    // Appended to, and the close tells of a write that failed: the line is
    // cut off again.
    { "FailedClose", "Log.txt", &OldLog, false,
        Faults(test::FaultyFiles::FailingClose(SystemCodes::DiskFull)), CodeText<112> },
    // Rewritten: the new file whose close fails never takes the log's place.
    { "FailedCloseInARewrite", "Log.txt", &OldLogWithLineFeeds, false,
        Faults(test::FaultyFiles::FailingClose(SystemCodes::DiskFull)), CodeText<112> },
    { "FailedReplace", "Log.txt", &OldLogWithLineFeeds, false,
        Faults(test::FaultyFiles::FailingReplace(SystemCodes::AccessDenied)), CodeText<5> },
#ifndef _WIN32
    // A real full disk: the kernel refuses the bytes beyond a file size limit.
    { "FileSizeLimit", "Log.txt", &OldLog, true, [] { return std::make_shared<test::FileSizeLimit>(16); },
        CodeText<112> },
#endif
};

class WriteFailures : public ::testing::TestWithParam<std::tuple<WriteFailure, Afterwards>>
{
};

void FailThenLog(const WriteFailure& failure, Afterwards afterwards, const test::TempFolder& folder)
{
    const std::string path = folder.File(failure.logName);
    if (failure.oldLog)
        folder.Write(failure.logName, *failure.oldLog);
    const std::string before = failure.oldLog ? OldLog : H + "\r\n";
    const std::string line = "1831,0123,Ren\xe9,0.150,15/12/26\r\n";
    TCallData data = ACall(path);
    CallLog log;
    log.LoadOrStart(path);
    test::FakeMessageBoxes boxes;
    {
        const std::shared_ptr<void> fault = failure.fault();
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            const auto e
                = test::Thrown<FileError>([&] { FinishCall(data, log, British(), boxes); }, "written");
            if (e) {
                EXPECT_EQ(std::to_string(e->Code()) + " " + e->what(), failure.message(path));
            }
            if (failure.oldLog) {
                EXPECT_EQ(folder.Read(failure.logName), *failure.oldLog);
                EXPECT_EQ(FolderNames(folder.Path()).size(), 1u) << "a temporary file was left behind";
            }
            EXPECT_TRUE(boxes.shown.empty()) << "the cost was shown for an unsaved call";
            EXPECT_EQ(log.UnsavedCalls().size(), 1u);
            EXPECT_EQ(log.Text(), before + line);
        }
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());

    switch (afterwards) {
    case Afterwards::ReturnPressedAgain:
        FinishCall(data, log, British(), boxes);
        EXPECT_EQ(folder.Read(failure.logName), before + line);
        EXPECT_TRUE(log.UnsavedCalls().empty());
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "The Call Cost £0.150" });
        break;
    case Afterwards::ReturnPressedInAnotherRegion: {
        RegionalSettings comma;
        comma.DecimalSeparator = ",";
        FinishCall(data, log, comma, boxes);
        EXPECT_EQ(folder.Read(failure.logName), before + "1831,0123,Ren\xe9,0,150,15/12/26\r\n");
        break;
    }
    case Afterwards::NextShowing:
        log.LoadOrStart(path);
        data.CallName = "Bob";
        FinishCall(data, log, British(), boxes);
        EXPECT_EQ(folder.Read(failure.logName), before + line + "1831,0123,Bob,0.150,15/12/26\r\n");
        break;
    }
}

TEST_P(WriteFailures, KeepTheOldLogAndTheCallUntilItIsLoggedOnce)
{
    const auto& [failure, afterwards] = GetParam();
    test::TempFolder folder;
    if (!failure.inChild) {
        FailThenLog(failure, afterwards, folder);
        return;
    }
#ifndef _WIN32
    const auto outcome = test::RunInChild(
        [&, failure = failure, afterwards = afterwards] { FailThenLog(failure, afterwards, folder); },
        { .timeoutSeconds = 60 });
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
#endif
}

std::string WriteFailureCaseName(const ::testing::TestParamInfo<std::tuple<WriteFailure, Afterwards>>& info)
{
    static const char* const afterwards[]
        = { "ReturnPressedAgain", "ReturnPressedInAnotherRegion", "NextShowing" };
    return std::string(std::get<0>(info.param).name) + "_"
        + afterwards[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Kinds, WriteFailures,
    ::testing::Combine(::testing::ValuesIn(WriteFailureKinds),
        ::testing::Values(Afterwards::ReturnPressedAgain, Afterwards::ReturnPressedInAnotherRegion,
            Afterwards::NextShowing)),
    WriteFailureCaseName);

} // namespace

// The tellaro-log tool, run as the user runs it: every log under
// tests/data/call-log/<case>/ against its expected outputs byte for byte,
// the chart in a real SVG renderer, the machine's regional form, help,
// wrong use, logs that cannot be read and output that cannot be written.
//
// A case folder holds "Log.txt" or the journal "calls.csv" and the expected
// outputs of the commands it checks: "summary.txt", "export.csv", "export.json", "chart.svg" (the
// chart written to standard output). "args" gives extra arguments (one a
// line), "stderr.txt" and "exit" what every command must say on standard
// error and end with (nothing and 0 without them). Run with
// TELLARO_UPDATE_CALL_LOG_CASES=1 to write the outputs as they are now into
// the case folders, and read the differences before committing them.

#include "support/GoldenFolders.h"
#include "support/MemoryLimit.h"
#include "support/TempFolder.h"
#include "support/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#ifndef TELLARO_LOG_TOOL
#define TELLARO_LOG_TOOL ""
#endif

namespace {

namespace fs = std::filesystem;
using tellaro::test::GoldenCaseFolders;
using tellaro::test::ReadFile;
using tellaro::test::RunTool;
using tellaro::test::TempFolder;
using tellaro::test::ToolRun;
using tellaro::test::WriteFile;

const fs::path Cases = fs::path(TELLARO_SOURCE_DIR) / "tests" / "data" / "call-log";

// Every run is held to this much address space (not under a sanitizer,
// which reserves far more for itself): a tool that reads without end fails
// its test at once instead of taking the machine's memory.
constexpr std::uint64_t AddressSpaceLimit = tellaro::test::MemoryLimitWorks ? std::uint64_t(1) << 30 : 0;

ToolRun Tool(const std::vector<std::string>& args, const fs::path& folder = fs::temp_directory_path(),
    std::vector<std::string> environment = {})
{
    tellaro::test::ToolOptions options;
    options.folder = folder;
    options.environment = std::move(environment);
    options.addressSpaceLimit = AddressSpaceLimit;
    return RunTool(TELLARO_LOG_TOOL, args, std::move(options));
}

tellaro::test::ToolOptions InFolder(const fs::path& folder)
{
    tellaro::test::ToolOptions options;
    options.folder = folder;
    options.addressSpaceLimit = AddressSpaceLimit;
    return options;
}

// Standard output on a full disk.
tellaro::test::ToolOptions ToFullDisk(const fs::path& folder)
{
    tellaro::test::ToolOptions options = InFolder(folder);
    options.outFile = "/dev/full";
    return options;
}

std::vector<std::string> CaseArguments(const fs::path& folder)
{
    std::vector<std::string> args;
    std::ifstream in(folder / "args");
    for (std::string line; std::getline(in, line);)
        args.push_back(line);
    return args;
}

// The file a case reads: its journal when it has one.
std::string LogFileOf(const fs::path& folder)
{
    return fs::exists(folder / "calls.csv") ? "calls.csv" : "Log.txt";
}

// The command each expected output comes from.
const std::vector<std::pair<std::string, std::vector<std::string>>> Outputs = {
    { "summary.txt", { "summary" } },
    { "export.csv", { "export", "--csv" } },
    { "export.json", { "export", "--json" } },
    { "chart.svg", { "chart", "--svg", "-" } },
};

class LogTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::string(TELLARO_LOG_TOOL).empty())
            GTEST_SKIP() << "the tool is not built with the tests";
    }
};

// One case a folder: each runs alone (--gtest_filter=*/comma_decimal), and
// one that fails does not stop the others.
class LogToolCase : public LogTool, public ::testing::WithParamInterface<fs::path>
{
};

TEST_P(LogToolCase, GivesItsExpectedOutputs)
{
    const bool update = std::getenv("TELLARO_UPDATE_CALL_LOG_CASES") != nullptr;
    const fs::path& folder = GetParam();
    const std::string file = LogFileOf(folder);
    ASSERT_TRUE(fs::exists(folder / file));
    ASSERT_TRUE(update || fs::exists(folder / "summary.txt")) << "every case checks the summary";
    const std::string expectedErr = fs::exists(folder / "stderr.txt") ? ReadFile(folder / "stderr.txt") : "";
    const int expectedExit = fs::exists(folder / "exit") ? std::stoi(ReadFile(folder / "exit")) : 0;
    for (const auto& [output, command] : Outputs) {
        if (!update && !fs::exists(folder / output))
            continue;
        std::vector<std::string> args = command;
        for (const std::string& a : CaseArguments(folder))
            args.push_back(a);
        args.push_back(file);
        const ToolRun run = Tool(args, folder);
        if (update) {
            if (output != "chart.svg" || fs::exists(folder / output))
                WriteFile(folder / output, run.out);
            if (!run.err.empty())
                WriteFile(folder / "stderr.txt", run.err);
            if (run.status != 0)
                WriteFile(folder / "exit", std::to_string(run.status) + "\n");
            continue;
        }
        EXPECT_EQ(run.out, ReadFile(folder / output)) << output;
        EXPECT_EQ(run.err, expectedErr) << output;
        EXPECT_EQ(run.status, expectedExit) << output;
    }
}

// The case's chart, written to a file, opens in a real renderer at the size
// the picture says.
TEST_P(LogToolCase, ChartRendersInRsvg)
{
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
        FAIL() << "rsvg-convert is missing (Debian: librsvg2-bin; ./test.sh installs it)";
    const fs::path& folder = GetParam();
    TempFolder scratch;
    std::vector<std::string> args = { "chart", "--svg", scratch.File("chart.svg") };
    for (const std::string& a : CaseArguments(folder))
        args.push_back(a);
    args.push_back(LogFileOf(folder));
    const ToolRun chart = Tool(args, folder);
    ASSERT_LE(chart.status, 1) << chart.err;
    EXPECT_EQ(chart.out, "");

    const ToolRun render = RunTool("/bin/sh",
        { "-c",
            "rsvg-convert -o '" + scratch.File("chart.png") + "' '" + scratch.File("chart.svg") + "' 2>&1" },
        InFolder(scratch.Path()));
    ASSERT_EQ(render.status, 0) << render.out;
    EXPECT_EQ(render.out, "") << "the renderer complained";

    // The PNG's header holds its width and height (big-endian, bytes 16 to 23).
    const std::string png = scratch.Read("chart.png");
    ASSERT_GT(png.size(), 24u);
    ASSERT_EQ(png.substr(1, 3), "PNG");
    const auto number = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16)
            | (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    const std::string svg = scratch.Read("chart.svg");
    const auto attribute = [&](const std::string& name) {
        const std::size_t at = svg.find(" " + name + "=\"");
        return at == std::string::npos ? -1 : std::stoi(svg.substr(at + name.size() + 3));
    };
    EXPECT_EQ(number(16), attribute("width"));
    EXPECT_EQ(number(20), attribute("height"));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LogToolCase, ::testing::ValuesIn(GoldenCaseFolders(Cases)), tellaro::test::GoldenCaseName);

TEST(LogToolCases, AreThere)
{
    EXPECT_GE(GoldenCaseFolders(Cases).size(), 11u) << "the case folders are missing: " << Cases;
}

TEST_F(LogTool, FolderArgumentReadsItsLog)
{
    const fs::path folder = Cases / "point-decimal";
    const ToolRun byFolder = Tool({ "summary", folder.string() });
    EXPECT_EQ(byFolder.status, 0) << byFolder.err;
    EXPECT_EQ(byFolder.out, ReadFile(folder / "summary.txt"));
}

// The journal is read by its name, or with --journal: in a folder beside
// the log, as a file of another name, or beside the tool.
TEST_F(LogTool, JournalByNameOrByOption)
{
    const fs::path journal = Cases / "journal-every-outcome";
    const std::string expected = ReadFile(journal / "summary.txt");
    TempFolder program;
    fs::copy_file(TELLARO_LOG_TOOL, program.File("tellaro-log"));
    fs::copy_file(journal / "calls.csv", program.File("calls.csv"));
    fs::copy_file(journal / "calls.csv", program.File("saved.csv"));
    fs::copy_file(Cases / "point-decimal" / "Log.txt", program.File("Log.txt"));
    struct Case
    {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        { { "summary", "--journal", program.Path() }, expected },
        { { "summary", program.File("calls.csv") }, expected },
        { { "summary", "--journal", program.File("saved.csv") }, expected },
        { { "summary", "--journal" }, expected },
        { { "summary" }, ReadFile(Cases / "point-decimal" / "summary.txt") },
        { { "summary", program.Path() }, ReadFile(Cases / "point-decimal" / "summary.txt") },
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(program.File("tellaro-log"), c.args);
        EXPECT_EQ(run.status, 0) << testing::PrintToString(c.args) << run.err;
        EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.args);
    }
}

// A journal's first line must be its header: a log read as a journal says
// so and reads nothing; a missing journal is named.
TEST_F(LogTool, FileThatIsNoJournalExitsTwo)
{
    TempFolder folder;
    fs::copy_file(Cases / "point-decimal" / "Log.txt", folder.File("Log.txt"));
    const ToolRun log = Tool({ "summary", "--journal", "Log.txt" }, folder.Path());
    EXPECT_EQ(log.status, 2);
    EXPECT_EQ(log.out, "");
    EXPECT_EQ(log.err,
        "tellaro-log: Log.txt: line 1: \"Number,Name,Cost,Date\" is not a journal's header: the column "
        "\"Start\" is missing.\n");
    const ToolRun missing = Tool({ "export", "--csv", "--journal", folder.Path() }, folder.Path());
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "tellaro-log: Cannot open file " + folder.Path() + "calls.csv: File not found.\n");
}

// Installed beside the program, the tool reads the program's log without
// being told where it is, from whatever folder it is started in.
TEST_F(LogTool, WithoutArgumentReadsTheLogBesideTheTool)
{
    TempFolder program;
    fs::copy_file(TELLARO_LOG_TOOL, program.File("tellaro-log"));
    fs::copy_file(Cases / "point-decimal" / "Log.txt", program.File("Log.txt"));
    const ToolRun run = RunTool(program.File("tellaro-log"), { "summary" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ReadFile(Cases / "point-decimal" / "summary.txt"));
}

TEST_F(LogTool, TopLimitsNumbersAndCalls)
{
    const fs::path folder = Cases / "point-decimal";
    const ToolRun one = Tool({ "summary", "--top", "1", "Log.txt" }, folder);
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("Per number, by cost (the first 1 of 3 numbers)\n"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("Most expensive calls (1 of 7)\n"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("0044207946  London Office      1  12.083\n"), std::string::npos) << one.out;
    EXPECT_EQ(one.out.find("Bob"), std::string::npos) << one.out;

    const ToolRun all = Tool({ "summary", "--top=0", "Log.txt" }, folder);
    EXPECT_EQ(all.out, ReadFile(folder / "summary.txt"));
}

// With the machine's own locale (a German one made for the test), a comma
// log reads without options: the C library's form "dd.MM.yyyy" reads the
// program's "dd.MM.yy".
TEST_F(LogTool, MachineLocaleGivesTheForm)
{
    TempFolder locales;
    const std::string make
        = "localedef -i de_DE -f UTF-8 '" + locales.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
    if (std::system("command -v localedef >/dev/null 2>&1") != 0 || std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no German locale can be made here (localedef and the locales package are needed)";
    const fs::path folder = Cases / "comma-decimal";
    const ToolRun run
        = Tool({ "summary", "Log.txt" }, folder, { "LOCPATH=" + locales.Path(), "LC_ALL=de_DE.UTF-8" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ReadFile(folder / "summary.txt"));

    const ToolRun help = Tool({ "--help" }, folder, { "LOCPATH=" + locales.Path(), "LC_ALL=de_DE.UTF-8" });
    EXPECT_NE(
        help.out.find("On this machine now: the decimal separator \",\" and the date form \"dd.MM.yyyy\".\n"),
        std::string::npos)
        << help.out;
}

TEST_F(LogTool, Help)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> { { "--help" },
             { "help" }, { "-h" }, { "summary", "--help" }, { "export", "--help" }, { "chart", "-h" },
             { "help", "chart" }, { "chart", "--svg", "x.svg", "--help" } }) {
        const ToolRun run = Tool(args);
        const std::string shown = testing::PrintToString(args);
        EXPECT_EQ(run.status, 0) << shown;
        EXPECT_EQ(run.err, "") << shown;
        EXPECT_TRUE(run.out.starts_with("usage: tellaro-log") || run.out.starts_with("tellaro-log: "))
            << shown << run.out;
        EXPECT_NE(run.out.find("nl_langinfo(D_FMT)"), std::string::npos) << shown;
        EXPECT_NE(run.out.find("Exit status: 0 done; 1 lines"), std::string::npos) << shown;
    }
    EXPECT_NE(Tool({ "export", "--help" }).out.find("RFC 4180"), std::string::npos);
    EXPECT_NE(
        Tool({ "--help" })
            .out.find("On this machine now: the decimal separator \".\" and the date form \"m/d/yy\".\n"),
        std::string::npos);
    EXPECT_NE(Tool({ "summary", "--help" }).out.find("--top N"), std::string::npos);
}

TEST_F(LogTool, WrongUseExitsTwoAndSaysWhy)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        { {}, "no command given" },
        { { "totals" }, "unknown command \"totals\"" },
        { { "help", "totals" }, "unknown command \"totals\"" },
        { { "export" }, "export wants --csv or --json" },
        { { "export", "--csv", "--json" }, "give one of --csv and --json" },
        { { "chart" }, "chart wants --svg FILE" },
        { { "chart", "--svg" }, "--svg wants a value" },
        { { "summary", "--top", "many" }, "--top wants a number of rows, not \"many\"" },
        { { "summary", "--top=-1" }, "--top wants a number of rows" },
        { { "export", "--json", "--top", "3" }, "--top belongs to \"summary\", not \"export\"" },
        { { "summary", "--svg", "x.svg" }, "--svg belongs to \"chart\"" },
        { { "summary", "--colour" }, "unknown option \"--colour\"" },
        { { "summary", "a", "b" }, "one log at a time: \"b\" is one too many" },
        { { "summary", "--decimal", "" }, "--decimal wants a separator" },
        { { "summary", "--decimal=5" }, "--decimal \"5\" cannot separate decimals" },
        { { "summary", "--date-format", "dd/MM" },
            "the date form \"dd/MM\" needs a day, a month and a year" },
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool(c.args);
        const std::string shown = testing::PrintToString(c.args);
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_TRUE(run.err.starts_with("tellaro-log: " + c.says)) << shown << "\n" << run.err;
        EXPECT_NE(run.err.find("\nusage: tellaro-log summary"), std::string::npos) << shown << "\n"
                                                                                   << run.err;
    }
}

TEST_F(LogTool, LogThatCannotBeReadExitsTwo)
{
    TempFolder folder;
    folder.Write("unreadable.txt", "1,A,0.100,3/15/24\r\n");
    fs::permissions(folder.File("unreadable.txt"), fs::perms::none);
    fs::create_directory(folder.File("empty"));
    // A pipe with nobody writing to it read as an empty log ("Calls: 0"),
    // and a device that never ends was read until memory ran out.
    ASSERT_EQ(::mkfifo(folder.File("pipe").c_str(), 0600), 0);
    struct Case
    {
        std::string target;
        std::string message;
    };
    const Case cases[] = {
        { "missing.txt", "Cannot open file missing.txt: File not found." },
        { "empty", "Cannot open file empty/Log.txt: File not found." },
        { "unreadable.txt", "Cannot open file unreadable.txt: File access denied." },
        { "pipe", "Cannot open file pipe: it is not a regular file." },
        { "/dev/zero", "Cannot open file /dev/zero: it is not a regular file." },
        { "/dev/null", "Cannot open file /dev/null: it is not a regular file." },
    };
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases) {
        if (root && c.target == "unreadable.txt")
            continue; // root reads it all the same
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>> {
                 { "summary" }, { "export", "--csv" }, { "chart", "--svg", "chart.svg" } }) {
            std::vector<std::string> args = command;
            args.push_back(c.target);
            const ToolRun run = Tool(args, folder.Path());
            EXPECT_EQ(run.status, 2) << c.target;
            EXPECT_EQ(run.out, "") << c.target;
            EXPECT_EQ(run.err, "tellaro-log: " + c.message + "\n") << c.target;
        }
        EXPECT_FALSE(folder.Exists("chart.svg"));
    }
}

// A chart that cannot be written leaves the file that was there; output
// that cannot be written is a failure, not a success.
TEST_F(LogTool, OutputThatCannotBeWrittenExitsTwo)
{
    TempFolder folder;
    fs::copy_file(Cases / "point-decimal" / "Log.txt", folder.File("Log.txt"));
    const ToolRun missingFolder
        = Tool({ "chart", "--svg", "no/such/folder/chart.svg", "Log.txt" }, folder.Path());
    EXPECT_EQ(missingFolder.status, 2);
    EXPECT_TRUE(missingFolder.err.starts_with("tellaro-log: Cannot create file no/such/folder/chart.svg"))
        << missingFolder.err;

    folder.Write("chart.svg", "the old picture");
    const ToolRun brokenLog = Tool({ "chart", "--svg", "chart.svg", "missing.txt" }, folder.Path());
    EXPECT_EQ(brokenLog.status, 2);
    EXPECT_EQ(folder.Read("chart.svg"), "the old picture");

    for (const std::vector<std::string>& args :
        std::vector<std::vector<std::string>> { { "summary", "Log.txt" }, { "export", "--json", "Log.txt" },
            { "chart", "--svg", "-", "Log.txt" } }) {
        const ToolRun full = RunTool(TELLARO_LOG_TOOL, args, ToFullDisk(folder.Path()));
        EXPECT_EQ(full.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(full.err, "tellaro-log: The output could not be written.\n")
            << testing::PrintToString(args);
    }
}

} // namespace

// The tellaro-tariff tool, run as the user runs it: every case folder under
// tests/data/tariff/<case>/ is a session whose transcript must come out byte
// for byte; output that cannot be written.
//
// A case folder holds "commands", one command line of the tool a line (its
// words between blanks, "double quotes" around a word with blanks; "> FILE"
// at the end writes the standard output to FILE, which the next commands can
// read; a line starting with "#" a comment, copied as it is), the files they
// read, and "transcript.txt": for each command "$ tellaro-tariff" and its
// line, its standard output, each line of its standard error after "2> ",
// and "exit N" when it ends with N other than 0.
// The commands run one after another in a copy of the folder, in the time
// zone Europe/Berlin and the C locale. Run with
// TELLARO_UPDATE_TARIFF_CASES=1 to write the transcripts as they are now into
// the case folders, and read the differences before committing them.

#include "core/JournalReader.h"

#include "support/GoldenFolders.h"
#include "support/TempFolder.h"
#include "support/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#ifndef TELLARO_TARIFF_TOOL
#define TELLARO_TARIFF_TOOL ""
#endif

namespace {

namespace fs = std::filesystem;
using tellaro::test::GoldenCaseFolders;
using tellaro::test::ReadFile;
using tellaro::test::TempFolder;
using tellaro::test::WriteFile;

const fs::path Cases = fs::path(TELLARO_SOURCE_DIR) / "tests" / "data" / "tariff";

// The words of a command line: between blanks, quotes around a word with blanks.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool any = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.push_back(word);
    return words;
}

// One command's part of a transcript.
std::string Entry(const std::string& line, const tellaro::test::ToolRun& run, bool redirected)
{
    std::string text = "$ tellaro-tariff " + line + "\n";
    if (!redirected)
        text += run.out;
    std::istringstream errors(run.err);
    for (std::string error; std::getline(errors, error);)
        text += "2> " + error + "\n";
    if (run.status != 0)
        text += "exit " + std::to_string(run.status) + "\n";
    return text;
}

class TariffTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "POSIX only: the tool is run in a forked child (fork, exec)";
#else
        if (std::string(TELLARO_TARIFF_TOOL).empty())
            GTEST_SKIP() << "the tool is not built with the tests";
#endif
    }
};

#ifndef _WIN32

class TariffToolCase : public TariffTool, public ::testing::WithParamInterface<fs::path>
{
};

TEST_P(TariffToolCase, GivesItsTranscript)
{
    const bool update = std::getenv("TELLARO_UPDATE_TARIFF_CASES") != nullptr;
    const fs::path& folder = GetParam();
    ASSERT_TRUE(fs::exists(folder / "commands"));
    TempFolder scratch;
    for (const auto& entry : fs::directory_iterator(folder))
        fs::copy(entry.path(), scratch.File(entry.path().filename().string()), fs::copy_options::recursive);

    std::string transcript;
    std::istringstream commands(ReadFile(folder / "commands"));
    for (std::string line; std::getline(commands, line);) {
        if (line.empty())
            continue;
        if (line.front() == '#') {
            transcript += line + "\n";
            continue;
        }
        std::vector<std::string> args = Words(line);
        tellaro::test::ToolOptions options;
        options.folder = scratch.Path();
        options.environment = { "TZ=Europe/Berlin" };
        std::string into;
        if (args.size() >= 2 && args[args.size() - 2] == ">") {
            into = args.back();
            args.resize(args.size() - 2);
        }
        const tellaro::test::ToolRun run = tellaro::test::RunTool(TELLARO_TARIFF_TOOL, args, options);
        if (!into.empty())
            WriteFile(scratch.File(into), run.out);
        transcript += Entry(line, run, !into.empty());
    }
    if (update)
        WriteFile(folder / "transcript.txt", transcript);
    else
        EXPECT_EQ(transcript, ReadFile(folder / "transcript.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, TariffToolCase, ::testing::ValuesIn(GoldenCaseFolders(Cases)), tellaro::test::GoldenCaseName);

TEST(TariffToolCases, AreThere)
{
    EXPECT_GE(GoldenCaseFolders(Cases).size(), 10u) << "the case folders are missing: " << Cases;
}

TEST_F(TariffTool, WithoutACommandSaysHowToUseIt)
{
    const tellaro::test::ToolRun run = tellaro::test::RunTool(TELLARO_TARIFF_TOOL, {});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("tellaro-tariff: no command given\nusage: tellaro-tariff check FILE\n"))
        << run.err;
}

TEST_F(TariffTool, OutputThatCannotBeWrittenIsAnError)
{
    TempFolder folder;
    folder.Write("rates.tariff", "[zones]\ndefault =\n[rates]\ndefault * * 1\n");
    tellaro::test::ToolOptions options;
    options.folder = folder.Path();
    options.outFile = "/dev/full";
    options.environment = { "TZ=Europe/Berlin" };
    for (const std::vector<std::string>& args : { std::vector<std::string> { "check", "rates.tariff" },
             std::vector<std::string> { "price", "rates.tariff", "030", "2027-01-06T12:00:00", "60" },
             std::vector<std::string> { "--help" } }) {
        const tellaro::test::ToolRun run = tellaro::test::RunTool(TELLARO_TARIFF_TOOL, args, options);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.err, "tellaro-tariff: The output could not be written.\n") << args[0];
    }
}

// reprice is price, call by call: each answered call of a journal priced
// on its own by "tellaro-tariff price" (its start without the offset, which
// names the same instant in the journal's time zone) adds up to reprice's
// total under each tariff.
TEST_F(TariffTool, RepriceTotalsAreThoseOfPriceCallByCall)
{
    const fs::path folder = Cases / "reprice-two-tariffs";
    tellaro::test::ToolOptions options;
    options.folder = folder.string();
    options.environment = { "TZ=Europe/Berlin" };
    const std::vector<std::string> tariffs { "acme.tariff", "flat.tariff" };
    std::vector<std::string> args { "reprice", "--folder", "." };
    args.insert(args.end(), tariffs.begin(), tariffs.end());
    const tellaro::test::ToolRun reprice = tellaro::test::RunTool(TELLARO_TARIFF_TOOL, args, options);
    ASSERT_EQ(reprice.status, 0) << reprice.err;
    std::string totalLine;
    std::istringstream lines(reprice.out);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("total "))
            totalLine = line;
    std::vector<std::string> totals;
    std::istringstream words(totalLine);
    for (std::string word; words >> word;)
        totals.push_back(word);
    ASSERT_EQ(totals.size(), 3 + tariffs.size()) << totalLine;

    // The cost in thousandths from price's first line ("0.120").
    const auto thousandths = [](const std::string& out) {
        const std::string first = out.substr(0, out.find('\n'));
        const std::size_t point = first.find('.');
        return std::stoll(first.substr(0, point)) * 1000 + std::stoll(first.substr(point + 1));
    };
    std::vector<long long> sums(tariffs.size(), 0);
    std::size_t answered = 0;
    tellaro::JournalReader().Read(
        ReadFile(folder / "calls.csv"),
        [&](const tellaro::JournalCall& call) {
            if (call.Outcome != tellaro::CallOutcome::Answered)
                return;
            ++answered;
            for (std::size_t i = 0; i < tariffs.size(); ++i) {
                const tellaro::test::ToolRun price = tellaro::test::RunTool(TELLARO_TARIFF_TOOL,
                    { "price", tariffs[i], std::string(call.Number),
                        std::string(call.StartText.substr(0, 19)), std::to_string(call.Seconds) },
                    options);
                ASSERT_EQ(price.status, 0) << price.err;
                sums[i] += thousandths(price.out);
            }
        },
        [](const tellaro::UnreadableLogLine& line) {
            FAIL() << "line " << line.Line << ": " << line.Reason;
        });
    EXPECT_EQ(totals[1], std::to_string(answered));
    for (std::size_t i = 0; i < tariffs.size(); ++i) {
        std::string total = totals[3 + i];
        if (total.back() == '*')
            total.pop_back();
        char expected[32];
        std::snprintf(expected, sizeof expected, "%lld.%03lld", sums[i] / 1000, sums[i] % 1000);
        EXPECT_EQ(total, expected) << tariffs[i];
    }
}

#endif

} // namespace

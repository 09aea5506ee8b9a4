// The tellaro-phonebook tool, run as the user runs it: create, import and
// export (CSV and vCard), list; bad files name their line and change
// nothing; wrong use exits 2, failures 1.

#include "db/PhoneBookTestFiles.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#ifndef TELLARO_PHONEBOOK_TOOL
#define TELLARO_PHONEBOOK_TOOL ""
#endif

namespace tellaro::db {
namespace {

using test::TempFolder;

struct ToolRun
{
    int status = -1;
    std::string out;
    std::string err;
};

ToolRun Tool(const TempFolder& scratch, const std::vector<std::string>& args)
{
#ifdef _WIN32
    // The cases are skipped before the tool would run (SetUp).
    (void)scratch;
    (void)args;
    ADD_FAILURE() << "the tool is run in a forked child, which Windows has not";
    return {};
#else
    const std::string outPath = scratch.File("tool.out"), errPath = scratch.File("tool.err");
    test::ChildProcess child(
        [&] {
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            std::vector<char*> argv;
            std::string tool = TELLARO_PHONEBOOK_TOOL;
            argv.push_back(tool.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(tool.c_str(), argv.data());
            ::_exit(127);
        },
        { .timeoutSeconds = 0 });
    child.Wait();
    ToolRun r;
    r.status = child.ExitCode() >= 0 ? child.ExitCode() : 1000;
    r.out = scratch.Read("tool.out");
    r.err = scratch.Read("tool.err");
    return r;
#endif
}

class PhoneBookTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "POSIX only: the tool is run in a forked child (fork, exec)";
#endif
        if (std::string(TELLARO_PHONEBOOK_TOOL).empty())
            GTEST_SKIP() << "the tool is not built with the tests";
        ASSERT_EQ(Tool(m_scratch, { "create", m_book.Path() }).status, 0);
    }
    ToolRun Do(const std::vector<std::string>& args) { return Tool(m_scratch, args); }
    std::string List() { return Do({ "list", m_book.Path() }).out; }

    TempFolder m_scratch; // files to import and export, the tool's output
    TempFolder m_book; // the phone book
};

TEST_F(PhoneBookTool, ImportExportRoundTrip)
{
    m_scratch.Write("in.csv",
        "Number,Name,Unknown column\r\n555-1,Zo\xC3\xAB,x\r\n\"1,,2\",\"Smith, Jo\",y\r\n,Nobody,z\r\n");
    const ToolRun imported = Do({ "import", m_book.Path(), m_scratch.File("in.csv") });
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("Added 3 entries"), std::string::npos);
    const std::string listed = "Name\tNumber\nNobody\t\nSmith, Jo\t1,,2\nZo\xC3\xAB\t555-1\n";
    EXPECT_EQ(List(), listed);

    for (const char* file : { "out.csv", "out.vcf" }) {
        SCOPED_TRACE(file);
        ASSERT_EQ(Do({ "export", m_book.Path(), m_scratch.File(file) }).status, 0);
        TempFolder other;
        ASSERT_EQ(Do({ "create", other.Path() }).status, 0);
        const ToolRun again = Do({ "import", other.Path(), m_scratch.File(file) });
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Do({ "list", other.Path() }).out, listed);
    }
    EXPECT_EQ(m_scratch.Read("out.csv"),
        "Name,Number\r\nNobody,\r\n\"Smith, Jo\",\"1,,2\"\r\nZo\xC3\xAB,555-1\r\n");
}

// A table made elsewhere may hold control characters: listed, they show as
// escapes and never reach the terminal as they are.
TEST_F(PhoneBookTool, ListShowsControlCharactersAsEscapes)
{
    m_scratch.Write("in.csv", "Name,Number\r\nAnn,1\r\nBob,2\r\nCyd,3\r\n");
    ASSERT_EQ(Do({ "import", m_book.Path(), m_scratch.File("in.csv") }).status, 0);
    // Bob and Cyd stand after the block's first record, which the index names.
    std::string table = m_book.Read("VQ.DB");
    const auto patch = [&table](const std::string& from, const std::string& to) {
        const std::size_t at = table.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        table.replace(at, from.size(), to);
    };
    patch("Bob", std::string("B\x1b[", 3));
    patch("Cyd", "C\x81\x7f");
    m_book.Write("VQ.DB", table);
    EXPECT_EQ(List(), "Name\tNumber\nAnn\t1\nB\\x1B[\t2\nC\\u0081\\x7F\t3\n");
}

struct BadImport
{
    const char* what;
    const char* file;
    std::string text;
    std::string message;
};

TEST_F(PhoneBookTool, BadFileNamesTheLineAndChangesNothing)
{
    m_scratch.Write("first.csv", "Name,Number\nAnna,1\n");
    ASSERT_EQ(Do({ "import", m_book.Path(), m_scratch.File("first.csv") }).status, 0);
    const std::string data = m_book.Read("VQ.DB"), index = m_book.Read("VQ.PX");
    const std::vector<BadImport> cases = {
        { "short row", "bad.csv", "Name,Number\nA,1\nB,2\nC\n", "line 4: 1 field, the header has 2" },
        { "unclosed quote", "bad.csv", "Name,Number\nA,1\n\"B,2\n",
            "line 3: a quoted field is never closed" },
        { "name too long", "bad.csv", "Name,Number\nA,1\n" + std::string(41, 'x') + ",2\n",
            "line 3: '" + std::string(41, 'x') + "' is too long" },
        { "character the table cannot hold", "bad.csv", "Name,Number\nA,1\n\xE6\x97\xA5,2\n",
            "line 3: The character" },
        { "same entry twice in the file", "bad.csv", "Name,Number\nB,1\nC,2\nB,1\n",
            "line 4: Key violation" },
        { "entry already in the table", "bad.csv", "Name,Number\nB,1\nAnna,1\n", "line 3: Key violation" },
        { "no Number column", "bad.csv", "Name,Phone\nB,1\n", "line 1: no column \"Number\"" },
        { "vCard without end", "bad.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:A\n\nBEGIN:VCARD\n",
            "line 5: BEGIN:VCARD inside a vCard" },
        { "vCard 2.1", "bad.vcf", "BEGIN:VCARD\nVERSION:2.1\nEND:VCARD\n", "line 2: vCard version 2.1" },
    };
    for (const BadImport& c : cases) {
        SCOPED_TRACE(c.what);
        m_scratch.Write(c.file, c.text);
        const ToolRun r = Do({ "import", m_book.Path(), m_scratch.File(c.file) });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(m_book.Read("VQ.DB"), data);
        EXPECT_EQ(m_book.Read("VQ.PX"), index);
    }
}

TEST_F(PhoneBookTool, WrongUseExitsTwoAndFailuresOne)
{
    TempFolder empty;
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        { {}, 2 },
        { { "frobnicate", m_book.Path() }, 2 },
        { { "import", m_book.Path() }, 2 },
        { { "list" }, 2 },
        { { "export", m_book.Path(), m_scratch.File("out.txt") }, 2 },
        { { "list", empty.Path() }, 1 }, // no phone book there
        { { "create", m_book.Path() }, 1 }, // one is there already
        { { "import", m_book.Path(), m_scratch.File("missing.csv") }, 1 },
        { { "--help" }, 0 },
    };
    for (const auto& [args, status] : cases) {
        std::string shown;
        for (const std::string& a : args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const ToolRun r = Do(args);
        EXPECT_EQ(r.status, status) << r.err;
        if (status != 0) {
            EXPECT_EQ(r.err.rfind("tellaro-phonebook: ", 0), 0u) << r.err;
        }
    }
}

} // namespace
} // namespace tellaro::db

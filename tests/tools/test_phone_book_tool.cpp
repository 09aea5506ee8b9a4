// The tellaro-phonebook tool, run as the user runs it: every import under
// tests/data/phone-book/<case>/ against its expected outputs byte for byte,
// control characters listed as escapes, wrong use and failures.
//
// A case folder holds the file imported, "import.csv" or "import.vcf", into
// a new phone book, after "before.csv" when there is one, and "list.txt",
// the book listed afterwards. "out.txt", "stderr.txt" and "exit" are what
// the import must print and end with (nothing and 0 without them); an
// import that fails, printing nothing, leaves the book's files as they were. "export.csv" and
// "export.vcf" are the book exported in that form, which imports again into
// the same list. Run with TELLARO_UPDATE_PHONE_BOOK_CASES=1 to write the
// outputs as they are now into the case folders, and read the differences
// before committing them.

#include "support/GoldenFolders.h"
#include "support/TempFolder.h"
#include "support/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef TELLARO_PHONEBOOK_TOOL
#define TELLARO_PHONEBOOK_TOOL ""
#endif

namespace {

namespace fs = std::filesystem;
using tellaro::test::GoldenCaseFolders;
using tellaro::test::ReadFile;
using tellaro::test::TempFolder;
using tellaro::test::WriteFile;

const fs::path Cases = fs::path(TELLARO_SOURCE_DIR) / "tests" / "data" / "phone-book";

class PhoneBookTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "POSIX only: the tool is run in a forked child (fork, exec)";
#else
        if (std::string(TELLARO_PHONEBOOK_TOOL).empty())
            GTEST_SKIP() << "the tool is not built with the tests";
        ASSERT_EQ(Do({ "create", m_book.Path() }).status, 0);
#endif
    }

#ifndef _WIN32
    static tellaro::test::ToolRun Do(const std::vector<std::string>& args)
    {
        return tellaro::test::RunTool(TELLARO_PHONEBOOK_TOOL, args);
    }
    std::string List(const TempFolder& book)
    {
        return Do({ "list", book.Path() }).out;
    }
#endif

    TempFolder m_scratch; // files to import and export
    TempFolder m_book; // the phone book
};

#ifndef _WIN32

class PhoneBookToolCase : public PhoneBookTool, public ::testing::WithParamInterface<fs::path>
{
};

TEST_P(PhoneBookToolCase, GivesItsExpectedOutputs)
{
    const bool update = std::getenv("TELLARO_UPDATE_PHONE_BOOK_CASES") != nullptr;
    const fs::path& folder = GetParam();
    if (fs::exists(folder / "before.csv")) {
        const auto before = Do({ "import", m_book.Path(), (folder / "before.csv").string() });
        ASSERT_EQ(before.status, 0) << before.err;
    }
    const fs::path imported
        = fs::exists(folder / "import.vcf") ? folder / "import.vcf" : folder / "import.csv";
    ASSERT_TRUE(fs::exists(imported)) << "every case imports a file";
    const std::string data = m_book.Read("VQ.DB"), index = m_book.Read("VQ.PX");

    // Started in the case folder, so that the messages name the file as given.
    tellaro::test::ToolOptions inCase;
    inCase.folder = folder;
    const auto run = tellaro::test::RunTool(
        TELLARO_PHONEBOOK_TOOL, { "import", m_book.Path(), imported.filename().string() }, inCase);
    const std::string listed = List(m_book);
    if (update) {
        WriteFile(folder / "list.txt", listed);
        if (!run.out.empty())
            WriteFile(folder / "out.txt", run.out);
        if (!run.err.empty())
            WriteFile(folder / "stderr.txt", run.err);
        if (run.status != 0)
            WriteFile(folder / "exit", std::to_string(run.status) + "\n");
    } else {
        EXPECT_EQ(run.out, fs::exists(folder / "out.txt") ? ReadFile(folder / "out.txt") : "");
        EXPECT_EQ(run.err, fs::exists(folder / "stderr.txt") ? ReadFile(folder / "stderr.txt") : "");
        EXPECT_EQ(run.status, fs::exists(folder / "exit") ? std::stoi(ReadFile(folder / "exit")) : 0);
        EXPECT_EQ(listed, ReadFile(folder / "list.txt"));
    }
    // An import that failed added nothing (one that left entries out says
    // what it added, and ends with 1 too).
    if (run.status != 0 && run.out.empty()) {
        EXPECT_EQ(m_book.Read("VQ.DB"), data) << "a failed import changed the table";
        EXPECT_EQ(m_book.Read("VQ.PX"), index) << "a failed import changed the index";
    }

    for (const char* file : { "export.csv", "export.vcf" }) {
        if (!fs::exists(folder / file))
            continue;
        SCOPED_TRACE(file);
        ASSERT_EQ(Do({ "export", m_book.Path(), m_scratch.File(file) }).status, 0);
        if (update)
            WriteFile(folder / file, m_scratch.Read(file));
        else
            EXPECT_EQ(m_scratch.Read(file), ReadFile(folder / file));
        TempFolder other;
        ASSERT_EQ(Do({ "create", other.Path() }).status, 0);
        const auto again = Do({ "import", other.Path(), m_scratch.File(file) });
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(List(other), listed) << "the export does not import into the same book";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PhoneBookToolCase, ::testing::ValuesIn(GoldenCaseFolders(Cases)), tellaro::test::GoldenCaseName);

#endif

// A table made elsewhere may hold control characters: listed, they show as
// escapes and never reach the terminal as they are.
TEST_F(PhoneBookTool, ListShowsControlCharactersAsEscapes)
{
#ifndef _WIN32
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
    EXPECT_EQ(List(m_book), "Name\tNumber\nAnn\t1\nB\\x1B[\t2\nC\\u0081\\x7F\t3\n");
#endif
}

// create makes the folder it is given, with the folders above it, and says
// so; a folder that is there is used as it is; a file in the way is named.
TEST_F(PhoneBookTool, CreateMakesAFolderThatIsNotThere)
{
#ifndef _WIN32
    const std::string nested = m_scratch.File("new folder/phone book");
    const auto made = Do({ "create", nested });
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "Made the folder " + nested + "\nCreated an empty phone book in " + nested + "\n");
    EXPECT_TRUE(fs::exists(fs::path(nested) / "VQ.DB"));
    EXPECT_TRUE(fs::exists(fs::path(nested) / "VQ.PX"));

    const std::string there = m_scratch.File("there");
    fs::create_directory(there);
    EXPECT_EQ(Do({ "create", there }).out, "Created an empty phone book in " + there + "\n");

    m_scratch.Write("a file", "");
    const auto blocked = Do({ "create", m_scratch.File("a file") + "/book" });
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err,
        "tellaro-phonebook: Cannot make the folder " + m_scratch.File("a file")
            + "/book: " + m_scratch.File("a file") + " is not a folder.\n");
#endif
}

// A book whose VQ.PX is missing: list and export read it from VQ.DB and say
// what makes the index again; reindex makes the very index the book had.
TEST_F(PhoneBookTool, ReindexMakesAMissingIndexAgain)
{
#ifndef _WIN32
    std::string csv = "Name,Number\r\n";
    for (int i = 1000; i < 1600; ++i) // three data blocks, in key order
        csv += "Person " + std::to_string(i) + "," + std::to_string(i) + "\r\n";
    m_scratch.Write("in.csv", csv);
    ASSERT_EQ(Do({ "import", m_book.Path(), m_scratch.File("in.csv") }).status, 0);
    const std::string listed = List(m_book), index = m_book.Read("VQ.PX");
    fs::remove(m_book.File("VQ.PX"));

    const std::string note = "tellaro-phonebook: VQ.PX is missing in " + m_book.Path()
        + "; \"tellaro-phonebook reindex\" makes it again\n";
    const auto list = Do({ "list", m_book.Path() });
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, listed);
    EXPECT_EQ(list.err, note);
    const auto exported = Do({ "export", m_book.Path(), m_scratch.File("out.csv") });
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.err, note);
    EXPECT_TRUE(m_scratch.Read("out.csv") == csv) << "the export holds other entries";

    const auto reindexed = Do({ "reindex", m_book.Path() });
    EXPECT_EQ(reindexed.status, 0) << reindexed.err;
    EXPECT_EQ(reindexed.out, "Made VQ.PX again from VQ.DB in " + m_book.Path() + "\n");
    EXPECT_EQ(m_book.Read("VQ.PX"), index);
    const auto after = Do({ "list", m_book.Path() });
    EXPECT_EQ(after.out, listed);
    EXPECT_EQ(after.err, "");
#endif
}

TEST_F(PhoneBookTool, WrongUseExitsTwoAndFailuresOne)
{
#ifndef _WIN32
    TempFolder empty;
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        { {}, 2 },
        { { "frobnicate", m_book.Path() }, 2 },
        { { "import", m_book.Path() }, 2 },
        { { "list" }, 2 },
        { { "reindex" }, 2 },
        { { "reindex", empty.Path() }, 1 }, // no phone book there
        { { "export", m_book.Path(), m_scratch.File("out.txt") }, 2 },
        { { "list", empty.Path() }, 1 }, // no phone book there
        { { "create", m_book.Path() }, 1 }, // one is there already
        { { "import", m_book.Path(), m_scratch.File("missing.csv") }, 1 },
        { { "--help" }, 0 },
    };
    for (const auto& [args, status] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const auto r = Do(args);
        EXPECT_EQ(r.status, status) << r.err;
        if (status != 0) {
            EXPECT_EQ(r.err.rfind("tellaro-phonebook: ", 0), 0u) << r.err;
        }
    }
#endif
}

} // namespace

#include "core/TextFile.h"

#include "core/Errors.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace tellaro;

namespace {

using Lines = std::vector<AnsiString>;

struct SplitCase
{
    const char* name;
    std::string content;
    std::size_t count;
    Lines expected;
};

const std::vector<SplitCase> SplitCases {
    { "carriage returns only", "a\rb\rc", 3, { "a", "b", "c" } },
    { "line feeds only read as one line", "a\nb\nc\n", 3, { "a\nb\nc\n", "", "" } },
    { "carriage return and line feed", "a\r\nb\r\n", 3, { "a", "b", "" } },
    { "line feed before carriage return stays in the line", "a\n\rb", 2, { "a\n", "b" } },
    { "two carriage returns give an empty line", "a\r\r\nb", 3, { "a", "", "b" } },
    { "only one line feed belongs to the line end", "a\r\n\nb", 2, { "a", "\nb" } },
    { "Ctrl-Z in the middle ends the data",
        "a\r\nb\x1A"
        "c\r\nd",
        3, { "a", "b", "" } },
    { "Ctrl-Z first",
        "\x1A"
        "a\r\nb",
        2, { "", "" } },
    { "missing lines read empty", "a\r\n", 5, { "a", "", "", "", "" } },
    { "empty file", "", 4, { "", "", "", "" } },
    { "final line without a line end", "a\r\nlast", 2, { "a", "last" } },
    { "fewer lines asked for than there are", "a\r\nb\r\nc", 2, { "a", "b" } },
    { "no lines asked for", "a\r\n", 0, {} },
    { "blanks are kept", " a \r\n\t\r\n", 2, { " a ", "\t" } },
    { "any other byte is kept", std::string("\0x\xE9\x80\r\n", 6), 1, { std::string("\0x\xE9\x80", 4) } },
};

TEST(SplitTextLines, FollowsTheLineRules)
{
    for (const auto& c : SplitCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitTextLines(c.content, c.count), c.expected);
    }
}

class ReadTextLinesTest : public ::testing::Test
{
protected:
    test::TempFolder m_folder;
};

TEST_F(ReadTextLinesTest, ReadsAFileByTheSameRules)
{
    for (const auto& c : SplitCases) {
        SCOPED_TRACE(c.name);
        m_folder.Write("lines.txt", c.content);
        EXPECT_EQ(ReadTextLines(m_folder.File("lines.txt"), c.count), c.expected);
    }
}

TEST_F(ReadTextLinesTest, LineEndSplitAcrossReadsIsOneLineEnd)
{
    // Long lines whose carriage return and line feed fall into different
    // blocks of the read.
    for (const std::size_t length : { 4095u, 4096u, 8191u, 10000u }) {
        SCOPED_TRACE(length);
        const std::string longLine(length, 'x');
        m_folder.Write("long.txt", longLine + "\r\n" + "y\r\n" + longLine);
        EXPECT_EQ(ReadTextLines(m_folder.File("long.txt"), 4), (Lines { longLine, "y", longLine, "" }));
        EXPECT_EQ(ReadTextLines(m_folder.File("long.txt"), 1), (Lines { longLine }));
    }
}

TEST_F(ReadTextLinesTest, MissingFileIsFileNotFound)
{
    if (const auto e = test::Thrown<FileError>([&] { ReadTextLines(m_folder.File("absent.txt"), 2); })) {
        EXPECT_EQ(e->Code(), 2);
        EXPECT_STREQ(e->what(), "File not found");
    }
}

TEST_F(ReadTextLinesTest, FolderIsAnError)
{
    EXPECT_THROW(ReadTextLines(m_folder.Path(), 2), FileError);
}

TEST_F(ReadTextLinesTest, UnreadableFileIsAccessDenied)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: permission bits, which count for the user nobody (fork and setuid)";
#else
    m_folder.Write("secret.txt", "a\r\n");
    ASSERT_EQ(chmod(m_folder.File("secret.txt").c_str(), 0), 0);
    // Root reads files whatever their permission bits say: the check runs as
    // an unprivileged user.
    const auto outcome = test::RunInChild(
        [&] {
            if (const auto e
                = test::Thrown<FileError>([&] { ReadTextLines(m_folder.File("secret.txt"), 1); })) {
                EXPECT_EQ(e->Code(), 5);
                EXPECT_STREQ(e->what(), "File access denied");
            }
        },
        { .asNobody = true });
    if (outcome == test::ChildOutcome::CannotDropRoot)
        GTEST_SKIP() << "running as root and cannot become an unprivileged user: root reads any file";
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
#endif
}

#ifdef _WIN32

// Windows' own unreadable file: another program holds it and shares
// nothing. The message is the one for the system's code.
TEST_F(ReadTextLinesTest, FileAnotherProgramHoldsIsASharingViolation)
{
    m_folder.Write("rates.dat", "1\r\n");
    const std::wstring path = std::filesystem::path(m_folder.File("rates.dat")).wstring();
    const HANDLE other = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const auto e = test::Thrown<FileError>([&] { ReadTextLines(m_folder.File("rates.dat"), 1); });
    ::CloseHandle(other);
    if (e) {
        EXPECT_EQ(e->Code(), 32);
        EXPECT_STREQ(e->what(), "I/O error 32");
    }
    EXPECT_EQ(ReadTextLines(m_folder.File("rates.dat"), 1), (Lines { "1" })) << "readable once it is let go";
}

#endif

TEST_F(ReadTextLinesTest, PipeWithoutWriterDoesNotHang)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a pipe in a folder (mkfifo); the file layer's test reads a Windows pipe";
#else
    ASSERT_EQ(mkfifo(m_folder.File("pipe").c_str(), 0600), 0);
    EXPECT_EQ(ReadTextLines(m_folder.File("pipe"), 2), (Lines { "", "" }));
#endif
}

TEST(JoinTextLines, EndsEveryLineWithCarriageReturnAndLineFeed)
{
    EXPECT_EQ(JoinTextLines({}), "");
    EXPECT_EQ(JoinTextLines({ "" }), "\r\n");
    EXPECT_EQ(JoinTextLines({ "+44", "NTL", "T", "COM3" }), "+44\r\nNTL\r\nT\r\nCOM3\r\n");
    const Lines lines { " a ", "", "\xE9\n" };
    EXPECT_EQ(SplitTextLines(JoinTextLines(lines), 3), lines);
}

} // namespace

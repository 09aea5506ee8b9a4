#include "core/AtomicFile.h"
#include "core/FileSystem.h"

#include "core/Errors.h"
#include "core/TemporaryFile.h"
#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tellaro;

namespace {

#ifdef _WIN32
constexpr int FolderNotFound = 3; // Windows tells a missing folder from a missing file
#else
constexpr int FolderNotFound = 2;
#endif

class AtomicFileTest : public ::testing::Test
{
protected:
    // The names in the folder: a temporary file left behind shows up here.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }
    unsigned ModeOf(const std::string& name) const
    {
        struct stat info
        {
        };
        EXPECT_EQ(stat(m_folder.File(name).c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    test::TempFolder m_folder;
    const std::string m_oldContent = std::string("old\r\ncontent\0\xFF\r\n", 16);
};

TEST_F(AtomicFileTest, NewContentLands)
{
    const std::string binary("a\0b\r\n\x1A\xFF", 7);
    const std::string large(1 << 20, 'z');
    for (const std::string& content : { std::string("first\r\n"), std::string(), binary, large }) {
        SCOPED_TRACE(content.size());
        WriteFileAtomically(m_folder.File("Log.txt"), content);
        EXPECT_EQ(m_folder.Read("Log.txt"), content);
        EXPECT_EQ(Names(), std::set<std::string> { "Log.txt" });
    }
}

TEST_F(AtomicFileTest, NewFileGetsTheUsualPermissions)
{
#ifdef _WIN32
    GTEST_SKIP()
        << "POSIX only: permission bits and the umask (a new file on Windows takes its folder's access "
           "list)";
#else
    const mode_t mask = umask(022);
    WriteFileAtomically(m_folder.File("new.txt"), "x");
    umask(mask);
    EXPECT_EQ(ModeOf("new.txt"), 0644u);
#endif
}

TEST_F(AtomicFileTest, KeepsThePermissionBitsOfTheReplacedFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: permission bits (the file layer's test keeps a replaced file's attributes)";
#else
    for (const mode_t mode : { 0600u, 0640u, 0664u }) {
        SCOPED_TRACE(mode);
        m_folder.Write("settings.dat", m_oldContent);
        ASSERT_EQ(chmod(m_folder.File("settings.dat").c_str(), mode), 0);
        WriteFileAtomically(m_folder.File("settings.dat"), "new");
        EXPECT_EQ(m_folder.Read("settings.dat"), "new");
        EXPECT_EQ(ModeOf("settings.dat"), mode);
    }
#endif
}

#ifndef _WIN32

// A write that runs into a full disk (a file size limit, in a child):
// reported as the disk-full error, never as success.
void WriteBeyondAFullDisk(const std::string& path)
{
    const auto outcome = test::RunInChild([&] {
        const test::FileSizeLimit full(4096);
        if (const auto e
            = test::Thrown<FileError>([&] { WriteFileAtomically(path, std::string(100000, 'n')); })) {
            EXPECT_EQ(e->Code(), 112);
            EXPECT_EQ(std::string(e->what()), "I/O error 112");
        }
    });
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
}

#endif

constexpr const char* NoFileSizeLimit
    = "POSIX only: a full disk made by a file size limit (setrlimit) in a forked child";

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
#ifdef _WIN32
    GTEST_SKIP() << NoFileSizeLimit;
#else
    m_folder.Write("Log.txt", m_oldContent);
    WriteBeyondAFullDisk(m_folder.File("Log.txt"));
    EXPECT_EQ(m_folder.Read("Log.txt"), m_oldContent);
    EXPECT_EQ(Names(), std::set<std::string> { "Log.txt" });
#endif
}

TEST_F(AtomicFileTest, FailedWriteOfANewFileLeavesNothing)
{
#ifdef _WIN32
    GTEST_SKIP() << NoFileSizeLimit;
#else
    WriteBeyondAFullDisk(m_folder.File("Log.txt"));
    EXPECT_TRUE(Names().empty());
#endif
}

void ExpectCannotCreate(const std::string& path, int code)
{
    if (const auto e = test::Thrown<FileError>([&] { WriteFileAtomically(path, "new"); })) {
        EXPECT_EQ(e->Code(), code);
        EXPECT_EQ(std::string(e->what()), "Cannot create file " + path);
    }
}

// A folder only an administrator may write, holding files the user may
// write: no temporary file can be made, so the files are written in place.
// Run as the user "nobody" so that the permission bits count for root too.
TEST_F(AtomicFileTest, FolderThatRefusesNewFilesGetsItsWritableFilesWrittenInPlace)
{
#ifdef _WIN32
    GTEST_SKIP()
        << "POSIX only: a folder's permission bits, which count for the user nobody (fork and setuid)";
#else
    m_folder.Write("settings.dat", "1234\r\nA carrier with a long name\r\nT\r\nCOM3\r\n");
    m_folder.Write("Log.txt", m_oldContent);
    m_folder.Write("read-only.txt", m_oldContent);
    ASSERT_EQ(chmod(m_folder.File("settings.dat").c_str(), 0666), 0);
    ASSERT_EQ(chmod(m_folder.File("Log.txt").c_str(), 0666), 0);
    ASSERT_EQ(chmod(m_folder.File("read-only.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0555), 0);
    const auto outcome = test::RunInChild(
        [&] {
            EXPECT_FALSE(CanReplaceFile(m_folder.File("settings.dat")));
            EXPECT_TRUE(CanWriteFile(m_folder.File("settings.dat")));
            WriteFileAtomically(m_folder.File("settings.dat"), "1\r\nB\r\nF\r\nCOM1\r\n");
            EXPECT_EQ(m_folder.Read("settings.dat"), "1\r\nB\r\nF\r\nCOM1\r\n") << "cut to the new length";

            // The log's form: the new file would be the old one and a line;
            // in place only the line is appended.
            WriteFileAtomically(
                m_folder.File("Log.txt"), [](TemporaryFile&) { ADD_FAILURE() << "no temporary file here"; },
                [](const std::string& file) { AppendToFile(file, "next\r\n"); });
            EXPECT_EQ(m_folder.Read("Log.txt"), m_oldContent + "next\r\n");

            // Nothing can be made new, and a read-only file stays read-only.
            EXPECT_FALSE(CanWriteFile(m_folder.File("other.txt")));
            ExpectCannotCreate(m_folder.File("other.txt"), 5);
            EXPECT_FALSE(CanWriteFile(m_folder.File("read-only.txt")));
            ExpectCannotCreate(m_folder.File("read-only.txt"), 5);
            // Without an in-place form a failure to make the temporary file is the error.
            EXPECT_THROW(WriteFileAtomically(m_folder.File("Log.txt"), [](TemporaryFile&) {}), FileError);
        },
        { .asNobody = true });
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0755), 0);
    if (outcome == test::ChildOutcome::CannotDropRoot)
        GTEST_SKIP() << "running as root and cannot become the user nobody";
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
    EXPECT_EQ(m_folder.Read("read-only.txt"), m_oldContent);
    EXPECT_EQ(Names(), (std::set<std::string> { "Log.txt", "read-only.txt", "settings.dat" }));
#endif
}

// A file kept elsewhere through a link (a log on another disk, a shared
// settings file): the link stays, and the file it leads to is replaced.
// mingw's std::filesystem makes no symbolic links, and Wine's
// CreateSymbolicLinkW makes none either.
constexpr const char* NoLinks = "POSIX only: symbolic links made by std::filesystem";

TEST_F(AtomicFileTest, ALinkStaysALinkAndItsTargetIsReplaced)
{
#ifdef _WIN32
    GTEST_SKIP() << NoLinks;
#else
    std::filesystem::create_directory(m_folder.File("disk"));
    std::filesystem::create_directory(m_folder.File("program"));
    m_folder.Write("disk/Log.txt", m_oldContent);
    struct Case
    {
        const char* name;
        std::filesystem::path link; // what program/Log.txt leads to
        std::vector<std::pair<std::string, std::string>> more; // further links: name, target
    };
    const std::vector<Case> cases {
        { "absolute", m_folder.File("disk/Log.txt"), {} },
        { "relative", "../disk/Log.txt", {} },
        { "through a second link", "../disk/Current.txt", { { "disk/Current.txt", "Log.txt" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, target] : c.more)
            std::filesystem::create_symlink(target, m_folder.File(name));
        std::filesystem::create_symlink(c.link, m_folder.File("program/Log.txt"));
        ASSERT_TRUE(CanReplaceFile(m_folder.File("program/Log.txt")));
        WriteFileAtomically(m_folder.File("program/Log.txt"), std::string("new ") + c.name);
        EXPECT_TRUE(std::filesystem::is_symlink(m_folder.File("program/Log.txt")));
        EXPECT_EQ(std::filesystem::read_symlink(m_folder.File("program/Log.txt")), c.link);
        EXPECT_EQ(m_folder.Read("disk/Log.txt"), std::string("new ") + c.name);
        EXPECT_EQ(Names(), (std::set<std::string> { "disk", "program" }));
        std::filesystem::remove(m_folder.File("program/Log.txt"));
        for (const auto& [name, target] : c.more) {
            EXPECT_TRUE(std::filesystem::is_symlink(m_folder.File(name)));
            std::filesystem::remove(m_folder.File(name));
        }
        EXPECT_EQ(std::filesystem::directory_iterator(m_folder.File("disk"))->path().filename(), "Log.txt")
            << "no temporary file is left beside the target";
    }
#endif
}

TEST_F(AtomicFileTest, ALinkThatLeadsNowhereIsRefusedAndStays)
{
#ifdef _WIN32
    GTEST_SKIP() << NoLinks;
#else
    std::filesystem::create_symlink("unplugged/Log.txt", m_folder.File("Log.txt"));
    std::filesystem::create_symlink("loop-b", m_folder.File("loop-a"));
    std::filesystem::create_symlink("loop-a", m_folder.File("loop-b"));
    EXPECT_FALSE(CanReplaceFile(m_folder.File("Log.txt")));
    EXPECT_TRUE(IsDanglingLink(m_folder.File("Log.txt")));
    try {
        WriteFileAtomically(m_folder.File("Log.txt"), "new");
        ADD_FAILURE() << "written";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Code(), 2);
        EXPECT_EQ(std::string(e.what()),
            "Cannot create file " + m_folder.File("Log.txt") + ": it is a link to " + m_folder.Path()
                + "unplugged/Log.txt, which does not exist");
    }
    EXPECT_TRUE(IsDanglingLink(m_folder.File("loop-a")));
    EXPECT_THROW(WriteFileAtomically(m_folder.File("loop-a"), "new"), FileError);
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder.File("Log.txt")));
    EXPECT_EQ(Names(), (std::set<std::string> { "Log.txt", "loop-a", "loop-b" }));
#endif
}

TEST_F(AtomicFileTest, ReadOnlyFileIsNeitherReplacedNorReplaceable)
{
    // A file without any write permission counts as read-only for everyone,
    // root included.
    m_folder.Write("settings.dat", m_oldContent);
    ASSERT_EQ(chmod(m_folder.File("settings.dat").c_str(), 0444), 0);
    EXPECT_FALSE(CanReplaceFile(m_folder.File("settings.dat")));
    ExpectCannotCreate(m_folder.File("settings.dat"), 5);
    EXPECT_EQ(m_folder.Read("settings.dat"), m_oldContent);
    EXPECT_EQ(ModeOf("settings.dat"), 0444u);
    EXPECT_EQ(Names(), std::set<std::string> { "settings.dat" });
}

// The owner's bits count for the owner even where the group's would allow
// more. Run as the user "nobody", who owns the file and is in its group, so
// that the bits count for root too.
TEST_F(AtomicFileTest, FileWritableOnlyByItsOwnersGroupIsReadOnlyForItsOwner)
{
#ifdef _WIN32
    GTEST_SKIP()
        << "POSIX only: owner and group permission bits, which count for the user nobody (fork and setuid)";
#else
    constexpr uid_t Nobody = 65534;
    m_folder.Write("shared.txt", m_oldContent);
    ASSERT_EQ(chmod(m_folder.File("shared.txt").c_str(), 0464), 0); // group may write, owner may not
    if (geteuid() == 0) {
        ASSERT_EQ(chown(m_folder.File("shared.txt").c_str(), Nobody, Nobody), 0);
    }
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0777), 0); // the folder does not refuse the temporary file
    const auto outcome = test::RunInChild(
        [&] {
            EXPECT_FALSE(CanReplaceFile(m_folder.File("shared.txt")));
            ExpectCannotCreate(m_folder.File("shared.txt"), 5);
        },
        { .asNobody = true });
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0755), 0);
    if (outcome == test::ChildOutcome::CannotDropRoot)
        GTEST_SKIP() << "running as root and cannot become the user nobody: root writes any file";
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
    EXPECT_EQ(m_folder.Read("shared.txt"), m_oldContent);
    EXPECT_EQ(Names(), std::set<std::string> { "shared.txt" });
#endif
}

TEST_F(AtomicFileTest, MissingFolderCannotBeCreated)
{
    const std::string path = m_folder.File("absent/Log.txt");
    EXPECT_FALSE(CanReplaceFile(path));
    ExpectCannotCreate(path, FolderNotFound);
    EXPECT_TRUE(Names().empty());
}

TEST_F(AtomicFileTest, PathWithoutAFileNameIsRefused)
{
    for (const std::string& path : { std::string(), m_folder.Path() }) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(CanReplaceFile(path));
        EXPECT_THROW(WriteFileAtomically(path, "new"), FileError);
    }
    EXPECT_TRUE(Names().empty());
}

TEST_F(AtomicFileTest, FolderOfThatNameIsNotReplaced)
{
    std::filesystem::create_directory(m_folder.File("Log.txt"));
    EXPECT_FALSE(CanReplaceFile(m_folder.File("Log.txt")));
    EXPECT_THROW(WriteFileAtomically(m_folder.File("Log.txt"), "new"), FileError);
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.File("Log.txt")));
    EXPECT_EQ(Names(), std::set<std::string> { "Log.txt" });
}

TEST_F(AtomicFileTest, CanReplaceFileLeavesAnExistingFileAlone)
{
    EXPECT_TRUE(CanReplaceFile(m_folder.File("settings.dat")));
    EXPECT_TRUE(Names().empty());

    m_folder.Write("settings.dat", m_oldContent);
    const auto before = std::filesystem::last_write_time(m_folder.File("settings.dat"));
    EXPECT_TRUE(CanReplaceFile(m_folder.File("settings.dat")));
    EXPECT_EQ(m_folder.Read("settings.dat"), m_oldContent);
    EXPECT_EQ(std::filesystem::last_write_time(m_folder.File("settings.dat")), before);
    EXPECT_EQ(Names(), std::set<std::string> { "settings.dat" });
}

TEST_F(AtomicFileTest, RelativePathIsInTheWorkingFolder)
{
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.Path());
    EXPECT_TRUE(CanReplaceFile("relative.txt"));
    WriteFileAtomically("relative.txt", "here");
    std::filesystem::current_path(saved);
    EXPECT_EQ(m_folder.Read("relative.txt"), "here");
    EXPECT_EQ(Names(), std::set<std::string> { "relative.txt" });
}

#ifdef _WIN32

// Another program holds the file open and shares neither writing nor
// deleting (an editor, a backup tool, a virus scanner): the new content
// cannot take its place, and the old file stays as it was.
TEST_F(AtomicFileTest, AFileAnotherProgramHoldsWithoutSharingStaysAsItWas)
{
    m_folder.Write("settings.dat", m_oldContent);
    const std::wstring path = std::filesystem::path(m_folder.File("settings.dat")).wstring();
    const HANDLE other
        = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const auto e
        = test::Thrown<FileError>([&] { WriteFileAtomically(m_folder.File("settings.dat"), "new"); });
    ::CloseHandle(other);
    if (e) {
        // Sharing violation, or access denied where the system says so.
        EXPECT_TRUE(e->Code() == 32 || e->Code() == 5) << e->Code();
        EXPECT_EQ(std::string(e->what()), FileErrorMessage(e->Code()));
    }
    EXPECT_EQ(m_folder.Read("settings.dat"), m_oldContent);
    EXPECT_EQ(Names(), std::set<std::string> { "settings.dat" }) << "no temporary file is left";
}

// A file Tellaro writes may be read by another program meanwhile, and a
// program that shares deletion does not keep it from being replaced.
TEST_F(AtomicFileTest, AReaderThatSharesDeletionDoesNotStopTheReplacement)
{
    m_folder.Write("Log.txt", m_oldContent);
    const std::wstring path = std::filesystem::path(m_folder.File("Log.txt")).wstring();
    const HANDLE reader = ::CreateFileW(path.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    WriteFileAtomically(m_folder.File("Log.txt"), "new");
    char buffer[64] = {};
    DWORD read = 0;
    EXPECT_TRUE(::ReadFile(reader, buffer, sizeof buffer, &read, nullptr));
    ::CloseHandle(reader);
    EXPECT_EQ(std::string(buffer, read), m_oldContent) << "the reader goes on with the file it opened";
    EXPECT_EQ(m_folder.Read("Log.txt"), "new");
    EXPECT_EQ(Names(), std::set<std::string> { "Log.txt" });
}

#endif

} // namespace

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
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tellaro;

namespace {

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
    mode_t ModeOf(const std::string& name) const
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
    const mode_t mask = umask(022);
    WriteFileAtomically(m_folder.File("new.txt"), "x");
    umask(mask);
    EXPECT_EQ(ModeOf("new.txt"), 0644u);
}

TEST_F(AtomicFileTest, KeepsThePermissionBitsOfTheReplacedFile)
{
    for (const mode_t mode : { 0600u, 0640u, 0664u }) {
        SCOPED_TRACE(mode);
        m_folder.Write("settings.dat", m_oldContent);
        ASSERT_EQ(chmod(m_folder.File("settings.dat").c_str(), mode), 0);
        WriteFileAtomically(m_folder.File("settings.dat"), "new");
        EXPECT_EQ(m_folder.Read("settings.dat"), "new");
        EXPECT_EQ(ModeOf("settings.dat"), mode);
    }
}

// A write that runs into a full disk (a file size limit, in a child):
// reported as the disk-full error, never as success.
void WriteBeyondAFullDisk(const std::string& path)
{
    const auto outcome = test::RunInChild([&] {
        const test::FileSizeLimit full(4096);
        if (const auto e = test::Thrown<FileError>([&] { WriteFileAtomically(path, std::string(100000, 'n')); })) {
            EXPECT_EQ(e->Code(), 112);
            EXPECT_EQ(std::string(e->what()), "I/O error 112");
        }
    });
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    m_folder.Write("Log.txt", m_oldContent);
    WriteBeyondAFullDisk(m_folder.File("Log.txt"));
    EXPECT_EQ(m_folder.Read("Log.txt"), m_oldContent);
    EXPECT_EQ(Names(), std::set<std::string> { "Log.txt" });
}

TEST_F(AtomicFileTest, FailedWriteOfANewFileLeavesNothing)
{
    WriteBeyondAFullDisk(m_folder.File("Log.txt"));
    EXPECT_TRUE(Names().empty());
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
                std::string_view("next\r\n"));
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
}

// A file kept elsewhere through a link (a log on another disk, a shared
// settings file): the link stays, and the file it leads to is replaced.
TEST_F(AtomicFileTest, ALinkStaysALinkAndItsTargetIsReplaced)
{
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
}

TEST_F(AtomicFileTest, ALinkThatLeadsNowhereIsRefusedAndStays)
{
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

TEST_F(AtomicFileTest, FileWritableOnlyByItsOwnerIsReadOnlyForOthers)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file that has a write permission bit";
    m_folder.Write("shared.txt", m_oldContent);
    ASSERT_EQ(chmod(m_folder.File("shared.txt").c_str(), 0464), 0); // group may write, owner may not
    EXPECT_FALSE(CanReplaceFile(m_folder.File("shared.txt")));
    ExpectCannotCreate(m_folder.File("shared.txt"), 5);
    EXPECT_EQ(m_folder.Read("shared.txt"), m_oldContent);
}

TEST_F(AtomicFileTest, MissingFolderCannotBeCreated)
{
    const std::string path = m_folder.File("absent/Log.txt");
    EXPECT_FALSE(CanReplaceFile(path));
    ExpectCannotCreate(path, 2);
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
    struct stat before
    {
    };
    ASSERT_EQ(stat(m_folder.File("settings.dat").c_str(), &before), 0);
    EXPECT_TRUE(CanReplaceFile(m_folder.File("settings.dat")));
    struct stat after
    {
    };
    ASSERT_EQ(stat(m_folder.File("settings.dat").c_str(), &after), 0);
    EXPECT_EQ(m_folder.Read("settings.dat"), m_oldContent);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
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

} // namespace

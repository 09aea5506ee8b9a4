#include "core/AtomicFile.h"

#include "core/Errors.h"
#include "support/TempFolder.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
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

// Runs `body` in a forked child and returns its exit code (-1 when it did not
// end normally). The child is killed if it has not ended within a minute.
int ExitCodeOfChild(int (*body)(const std::string&), const std::string& argument)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        int code = 100;
        try {
            code = body(argument);
        } catch (...) {
            code = 101;
        }
        _exit(code);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit codes: 0 the write failed with the disk-full error, 1 it claimed
// success, 2 it failed with another error.
int WriteBeyondTheFileSizeLimit(const std::string& path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit { 4096, 4096 };
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    try {
        WriteFileAtomically(path, std::string(100000, 'n'));
        return 1;
    } catch (const FileError& e) {
        return e.Code() == 112 && std::string(e.what()) == "I/O error 112" ? 0 : 2;
    }
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    m_folder.Write("Log.txt", m_oldContent);
    EXPECT_EQ(ExitCodeOfChild(WriteBeyondTheFileSizeLimit, m_folder.File("Log.txt")), 0);
    EXPECT_EQ(m_folder.Read("Log.txt"), m_oldContent);
    EXPECT_EQ(Names(), std::set<std::string> { "Log.txt" });
}

TEST_F(AtomicFileTest, FailedWriteOfANewFileLeavesNothing)
{
    EXPECT_EQ(ExitCodeOfChild(WriteBeyondTheFileSizeLimit, m_folder.File("Log.txt")), 0);
    EXPECT_TRUE(Names().empty());
}

void ExpectCannotCreate(const std::string& path, int code)
{
    if (const auto e = test::Thrown<FileError>([&] { WriteFileAtomically(path, "new"); })) {
        EXPECT_EQ(e->Code(), code);
        EXPECT_EQ(std::string(e->what()), "Cannot create file " + path);
    }
}

TEST_F(AtomicFileTest, ReadOnlyFolderKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may create files in a read-only folder, so the failure cannot be produced";
    m_folder.Write("Log.txt", m_oldContent);
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0555), 0);
    ExpectCannotCreate(m_folder.File("Log.txt"), 5);
    EXPECT_FALSE(CanReplaceFile(m_folder.File("Log.txt")));
    EXPECT_FALSE(CanReplaceFile(m_folder.File("other.txt")));
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0755), 0);
    EXPECT_EQ(m_folder.Read("Log.txt"), m_oldContent);
    EXPECT_EQ(Names(), std::set<std::string> { "Log.txt" });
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

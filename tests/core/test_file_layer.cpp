#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/FolderLock.h"
#include "core/HeldFile.h"
#include "core/TemporaryFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace tellaro;
namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const test::TempFolder& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(TemporaryFile, IsNamedAfterItsTargetAndGoesUnlessPlaced)
{
    test::TempFolder folder;
    std::string path;
    {
        TemporaryFile file = TemporaryFile::CreateBeside(folder.File("VQ.DB"));
        path = file.Path();
        file.Write("half a table");
        const std::string name = fs::path(path).filename().string();
        EXPECT_EQ(name.rfind("VQ.DB.tmp-", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string("VQ.DB.tmp-").size() + 6) << name;
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path)) << "a file that never took its place is removed";
    EXPECT_TRUE(Names(folder).empty());
}

TEST(TemporaryFile, ReplaceTargetPutsTheContentInPlace)
{
    test::TempFolder folder;
    folder.Write("settings.dat", "old");
    ::chmod(folder.File("settings.dat").c_str(), 0640);
    TemporaryFile file = TemporaryFile::CreateBeside(folder.File("settings.dat"));
    file.Write("new ");
    file.Write("content");
    file.ReplaceTarget();
    EXPECT_EQ(folder.Read("settings.dat"), "new content");
    EXPECT_EQ(Names(folder), std::set<std::string> { "settings.dat" });
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.File("settings.dat").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file's permissions stay";
}

TEST(TemporaryFile, LinkAsNeverReplacesAFileThatIsThere)
{
    test::TempFolder folder;
    folder.Write("VQ.DB.orig", "the first copy");
    TemporaryFile file = TemporaryFile::CreateBeside(folder.File("VQ.DB.orig"));
    file.Write("a later copy");
    EXPECT_FALSE(file.LinkAs(folder.File("VQ.DB.orig")));
    EXPECT_EQ(folder.Read("VQ.DB.orig"), "the first copy");
    EXPECT_TRUE(file.LinkAs(folder.File("VQ.PX.orig")));
    EXPECT_EQ(folder.Read("VQ.PX.orig"), "a later copy");
}

TEST(TemporaryFile, ASecondNameKeepsTheOldFileToPutItBack)
{
    test::TempFolder folder;
    folder.Write("VQ.DB", "old records");
    TemporaryFile previous = TemporaryFile::LinkTo(folder.File("VQ.DB"));
    TemporaryFile next = TemporaryFile::CreateBeside(folder.File("VQ.DB"));
    next.Write("new records");
    next.ReplaceTarget();
    EXPECT_EQ(folder.Read("VQ.DB"), "new records");
    previous.RenameTo(folder.File("VQ.DB"));
    EXPECT_EQ(folder.Read("VQ.DB"), "old records");
    EXPECT_EQ(Names(folder), std::set<std::string> { "VQ.DB" });
}

TEST(TemporaryFile, RefusesATargetItMayNotReplace)
{
    test::TempFolder folder;
    folder.Write("read-only.txt", "kept");
    ::chmod(folder.File("read-only.txt").c_str(), 0444);
    fs::create_directory(folder.File("folder"));
    struct Case
    {
        std::string target;
        int code;
    };
    ASSERT_EQ(::mkfifo(folder.File("pipe").c_str(), 0666), 0);
    for (const Case& c : std::vector<Case> { { folder.File("read-only.txt"), 5 }, { folder.File("folder"), 3 },
             { folder.Path(), 2 }, { folder.File("missing/file.txt"), 2 }, { folder.File("pipe"), 3 } }) {
        SCOPED_TRACE(c.target);
        try {
            TemporaryFile::CreateBeside(c.target);
            ADD_FAILURE() << "created";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + c.target);
        }
    }
    EXPECT_EQ(folder.Read("read-only.txt"), "kept");
    EXPECT_EQ(Names(folder), (std::set<std::string> { "folder", "pipe", "read-only.txt" }));
    EXPECT_EQ(fs::status(folder.File("pipe")).type(), fs::file_type::fifo) << "a pipe is never replaced";
}

TEST(TemporaryFile, LeftoversAreRecognisedByTheirWholeName)
{
    test::TempFolder folder;
    const std::vector<std::pair<std::string, bool>> names {
        { "Log.txt.tmp-a1B2c3", true },
        { "Log.txt.tmp-ZZZZZZ", true },
        { "Log.txt.tmp-a1B2c", false }, // too short
        { "Log.txt.tmp-a1B2c34", false }, // too long
        { "Log.txt.tmp-a1B2c!", false },
        { "Log.txt.tmp-notours.txt", false },
        { "Log.txt", false },
        { "XLog.txt.tmp-a1B2c3", false },
        { "settings.dat.tmp-a1B2c3", false },
    };
    for (const auto& [name, leftover] : names)
        folder.Write(name, "x");
    RemoveTemporaryFiles(folder.File("Log.txt"));
    for (const auto& [name, leftover] : names)
        EXPECT_EQ(folder.Exists(name), !leftover) << name;
}

TEST(FolderLock, WritersExcludeEachOtherAndReadersShare)
{
    test::TempFolder folder;
    const std::string lockFile = folder.File("VQ.tellaro.lock");
    const auto brief = std::chrono::milliseconds(120);
    {
        FolderLock writer = FolderLock::Take(lockFile, FolderLock::Mode::Exclusive, brief);
        ASSERT_TRUE(writer.IsHeld());
        EXPECT_FALSE(FolderLock::Take(lockFile, FolderLock::Mode::Exclusive, brief).IsHeld());
        EXPECT_FALSE(FolderLock::Take(lockFile, FolderLock::Mode::Shared, brief).IsHeld());
    }
    {
        FolderLock reader = FolderLock::Take(lockFile, FolderLock::Mode::Shared, brief);
        EXPECT_TRUE(FolderLock::Take(lockFile, FolderLock::Mode::Shared, brief).IsHeld());
        EXPECT_FALSE(FolderLock::Take(lockFile, FolderLock::Mode::Exclusive, brief).IsHeld());
    }
    FolderLock moved = FolderLock::Take(lockFile, FolderLock::Mode::Exclusive, brief);
    FolderLock holder = std::move(moved);
    EXPECT_TRUE(holder.IsHeld());
    EXPECT_FALSE(moved.IsHeld());
    holder = FolderLock();
    EXPECT_TRUE(FolderLock::Take(lockFile, FolderLock::Mode::Exclusive, brief).IsHeld()) << "released";
}

TEST(FolderLock, ALockFileThatCannotBeMadeIsAnError)
{
    test::TempFolder folder;
    try {
        FolderLock::Take(folder.File("missing/VQ.tellaro.lock"), FolderLock::Mode::Exclusive);
        ADD_FAILURE() << "taken";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Code(), 2);
    }
}

// The lock file is never opened through a link, is its owner's alone, and
// one that belongs to another user is refused, not waited for.
TEST(FolderLock, ALockFileIsTheUsersOwnFile)
{
    test::TempFolder folder;
    {
        const FolderLock lock = FolderLock::Take(folder.File("own.lock"), FolderLock::Mode::Exclusive);
        ASSERT_TRUE(lock.IsHeld());
    }
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.File("own.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    folder.Write("target", "not a lock");
    fs::create_symlink(folder.File("target"), folder.File("link.lock"));
    EXPECT_THROW(FolderLock::Take(folder.File("link.lock"), FolderLock::Mode::Exclusive), FileError);
    EXPECT_EQ(folder.Read("target"), "not a lock");

    if (::geteuid() == 0) {
        folder.Write("theirs.lock", "");
        ASSERT_EQ(::chown(folder.File("theirs.lock").c_str(), 65534, 65534), 0);
        try {
            FolderLock::Take(folder.File("theirs.lock"), FolderLock::Mode::Exclusive);
            ADD_FAILURE() << "another user's lock file was used";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Code(), 5);
            EXPECT_NE(std::string(e.what()).find("belongs to another user"), std::string::npos) << e.what();
        }
    }
}

TEST(HeldFile, ReadsAWholeFileOrAsMuchAsWanted)
{
    test::TempFolder folder;
    const std::string content = std::string(700 * 1024, 'a') + std::string("\0\r\n\x1A", 4) + "end";
    folder.Write("big", content);
    const HeldFile file = HeldFile::Open(folder.File("big"));
    EXPECT_TRUE(file.IsRegular());
    EXPECT_EQ(file.Size(), content.size());
    EXPECT_EQ(file.ReadAll(), content);
    EXPECT_EQ(file.ReadAll(), content) << "each read starts at the beginning";
    std::string first;
    file.ReadWhile([&first](std::string_view piece) {
        first.append(piece);
        return false;
    });
    EXPECT_FALSE(first.empty());
    EXPECT_LT(first.size(), content.size());
    EXPECT_EQ(first, content.substr(0, first.size()));
    EXPECT_EQ(ReadWholeFile(folder.File("big"), "big"), content);
}

TEST(HeldFile, APipeOfThatNameDoesNotHang)
{
    test::TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.File("Log.txt").c_str(), 0600), 0);
    const HeldFile file = HeldFile::Open(folder.File("Log.txt"));
    EXPECT_FALSE(file.IsRegular());
    EXPECT_EQ(file.ReadAll(), "");
}

TEST(HeldFile, CannotOpenNamesTheFileByItsLabel)
{
    test::TempFolder folder;
    fs::create_directory(folder.File("VQ.DB"));
    struct Case
    {
        std::string path;
        int code;
    };
    for (const Case& c : std::vector<Case> { { folder.File("missing"), 2 }, { folder.File("VQ.DB"), 3 } }) {
        SCOPED_TRACE(c.path);
        try {
            ReadWholeFile(c.path, "VQ.DB");
            ADD_FAILURE() << "read";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(std::string(e.what()), "Cannot open file VQ.DB");
        }
    }
}

TEST(TemporaryFile, CopiesAHeldFileThatIsStillWhole)
{
    test::TempFolder folder;
    const std::string log = std::string(300 * 1024, 'x') + "\r\n";
    folder.Write("Log.txt", log);
    const HeldFile held = HeldFile::Open(folder.File("Log.txt"));
    TemporaryFile copy = TemporaryFile::CreateBeside(folder.File("Log.txt"));
    ASSERT_TRUE(copy.CopyFrom(held));
    copy.Write("next\r\n");
    copy.ReplaceTarget();
    EXPECT_EQ(folder.Read("Log.txt"), log + "next\r\n");

    // The held file lost bytes since it was opened: it cannot be copied.
    folder.Write("short.txt", "0123456789");
    const HeldFile shrunk = HeldFile::Open(folder.File("short.txt"));
    ASSERT_EQ(::truncate(folder.File("short.txt").c_str(), 4), 0);
    TemporaryFile other = TemporaryFile::CreateBeside(folder.File("short.txt"));
    EXPECT_FALSE(other.CopyFrom(shrunk));
}

TEST(FileSystem, PathParts)
{
    struct Case
    {
        std::string path, folder, name;
    };
    for (const Case& c : std::vector<Case> { { "/a/b/Log.txt", "/a/b", "Log.txt" }, { "Log.txt", ".", "Log.txt" },
             { "/Log.txt", "/", "Log.txt" }, { "dir/", "dir", "" } }) {
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(NameOf(c.path), c.name) << c.path;
    }
}

} // namespace

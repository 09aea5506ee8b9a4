#include "core/FileSystem.h"
#include "core/ProgramFolder.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tellaro;

namespace {

// The folder this test program is built into.
std::string BuiltFolder()
{
    return std::filesystem::canonical(std::filesystem::path(TELLARO_BINARY_DIR) / "tests").string() + "/";
}

// Restores the working folder at the end of a test.
class WorkingFolder
{
public:
    WorkingFolder()
        : m_saved(std::filesystem::current_path())
    { }
    ~WorkingFolder() { std::filesystem::current_path(m_saved); }

private:
    std::filesystem::path m_saved;
};

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram)
{
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder, BuiltFolder());
    EXPECT_TRUE(FileExists(folder + "test_core_program_folder"));
}

TEST(ProgramFolder, DoesNotFollowTheWorkingFolder)
{
    const std::string before = ProgramFolder();
    test::TempFolder other;
    WorkingFolder restore;
    std::filesystem::current_path(other.Path());
    ASSERT_EQ(std::filesystem::canonical(std::filesystem::current_path()),
        std::filesystem::canonical(other.Path()));
    EXPECT_EQ(ProgramFolder(), before);
    EXPECT_EQ(ProgramFolder(), BuiltFolder());
}

struct ExistsCase
{
    const char* name;
    std::string path;
    bool exists;
};

TEST(FileExists, CountsFilesOnly)
{
    test::TempFolder folder;
    folder.Write("settings.dat", "T\r\n");
    folder.Write("empty.dat", "");
    std::filesystem::create_directory(folder.File("VQ.DB"));
    std::filesystem::create_symlink(folder.File("settings.dat"), folder.File("link-to-file"));
    std::filesystem::create_symlink(folder.File("VQ.DB"), folder.File("link-to-folder"));
    std::filesystem::create_symlink(folder.File("absent"), folder.File("dangling"));

    const std::vector<ExistsCase> cases {
        { "file", folder.File("settings.dat"), true },
        { "empty file", folder.File("empty.dat"), true },
        { "folder", folder.File("VQ.DB"), false },
        { "folder with separator", folder.File("VQ.DB") + "/", false },
        { "missing name", folder.File("rates.dat"), false },
        { "file used as a folder", folder.File("settings.dat") + "/x", false },
        { "link to a file", folder.File("link-to-file"), true },
        { "link to a folder", folder.File("link-to-folder"), false },
        { "dangling link", folder.File("dangling"), false },
        { "empty name", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(c.path), c.exists);
    }
}

} // namespace

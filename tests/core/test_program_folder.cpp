#include "core/FileSystem.h"
#include "core/ProgramFile.h"
#include "core/ProgramFolder.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tellaro;

namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
const std::string ProgramName = "test_core_program_folder.exe";
#else
constexpr char Separator = '/';
const std::string ProgramName = "test_core_program_folder";
#endif

// The folder this test program is built into, found before any test
// changes the working folder (a cross build's path has no drive: it is on
// the working folder's).
const std::string Built
    = std::filesystem::canonical(std::filesystem::path(TELLARO_BINARY_DIR) / "tests").string() + Separator;

std::string BuiltFolder()
{
    return Built;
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
#ifdef _WIN32
    ASSERT_GE(folder.size(), 3u);
    EXPECT_EQ(folder.substr(1, 2), ":\\") << "a full path, from its drive";
#else
    EXPECT_EQ(folder.front(), '/');
#endif
    EXPECT_EQ(folder.back(), Separator);
    EXPECT_EQ(folder, BuiltFolder());
    EXPECT_TRUE(FileExists(folder + ProgramName));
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

TEST(ProgramFolder, TheWorkingFolderIsTheOneTheProcessIsIn)
{
    test::TempFolder other;
    WorkingFolder restore;
    std::filesystem::current_path(other.Path());
    EXPECT_EQ(std::filesystem::canonical(ProcessWorkingFolder()), std::filesystem::canonical(other.Path()));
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
#ifndef _WIN32
    // mingw's std::filesystem makes no symbolic links (nor does Wine): the
    // link cases are the POSIX run's.
    std::filesystem::create_symlink(folder.File("settings.dat"), folder.File("link-to-file"));
    std::filesystem::create_symlink(folder.File("VQ.DB"), folder.File("link-to-folder"));
    std::filesystem::create_symlink(folder.File("absent"), folder.File("dangling"));
#endif

    const std::vector<ExistsCase> cases {
        { "file", folder.File("settings.dat"), true },
        { "empty file", folder.File("empty.dat"), true },
        { "folder", folder.File("VQ.DB"), false },
        { "folder with separator", folder.File("VQ.DB") + "/", false },
        { "missing name", folder.File("rates.dat"), false },
        { "file used as a folder", folder.File("settings.dat") + "/x", false },
#ifndef _WIN32
        { "link to a file", folder.File("link-to-file"), true },
        { "link to a folder", folder.File("link-to-folder"), false },
        { "dangling link", folder.File("dangling"), false },
#endif
        { "empty name", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(c.path), c.exists);
    }
}

} // namespace

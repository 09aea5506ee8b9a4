// The log tool's way to read a log: a regular file is mapped as it is; a
// pipe or a device is refused before a byte is read; a file cut shorter
// while it is mapped ends the process with a message, not a crash.

#include "tools/MappedFile.h"

#include "core/Errors.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace tellaro;
using namespace tellaro::logtool;
using tellaro::test::TempFolder;

namespace {

TEST(MappedFile, HoldsTheBytesOfARegularFile)
{
    TempFolder folder;
    const std::string bytes = std::string("Number,Name,Cost,Date\r\n0123,A\0B,1.000,3/15/24", 44);
    folder.Write("Log.txt", bytes);
    folder.Write("empty.txt", "");
    EXPECT_EQ(MappedFile(folder.File("Log.txt")).Bytes(), bytes);
    EXPECT_EQ(MappedFile(folder.File("empty.txt")).Bytes(), "");
}

TEST(MappedFile, RefusesWhatIsNotARegularFile)
{
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.File("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.File("folder"));
    struct Case
    {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        { folder.File("pipe"), "Cannot open file " + folder.File("pipe") + ": it is not a regular file" },
        { "/dev/zero", "Cannot open file /dev/zero: it is not a regular file" },
        { folder.File("folder"), "Cannot open file " + folder.File("folder") },
        { folder.File("missing"), "Cannot open file " + folder.File("missing") },
    };
    for (const Case& c : cases) {
        try {
            MappedFile mapped(c.path);
            ADD_FAILURE() << c.path << " was mapped";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.message) << c.path;
        }
    }
}

TEST(MappedFile, FileCutShortWhileMappedEndsWithTheMessage)
{
    TempFolder folder;
    folder.Write("Log.txt", std::string(3 * 65536, 'x'));
    const std::string path = folder.File("Log.txt");
    EXPECT_EXIT(
        {
            MappedFile::ExitWhenCutShort("Log.txt was cut short\n", 2);
            const MappedFile mapped(path);
            if (::truncate(path.c_str(), 0) != 0)
                ::_exit(3);
            // Past the new end: the system cannot give these bytes.
            volatile char last = mapped.Bytes().back();
            (void)last;
            ::_exit(0);
        },
        ::testing::ExitedWithCode(2), "^Log.txt was cut short\n$");
}

} // namespace

// A program folder the user may read but not write (a shared folder, a
// write-protected stick): start-up, a whole call through a modem, and closing
// must all work, each write that cannot happen saying so, and nothing in the
// folder may change. The program runs in a forked child as the user "nobody",
// so that the permission bits count although the tests run as root.

#ifndef _WIN32
#include "support/ChildProcess.h"
#include "support/ModemDialFixture.h"
#include "ui/DBNavigator.h"

#include <QToolButton>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace tellaro;
using tellaro::test::ModemDialFixture;
using tellaro::ui::TDBNavigator;
namespace fs = std::filesystem;

namespace {

struct ReadOnlyCase
{
    const char* name;
    const char* log; // an existing Log.txt, or nullptr for none
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadOnlyFolderTest : public ModemDialFixture, public ::testing::WithParamInterface<ReadOnlyCase>
{
protected:
    void SetUp() override
    {
        MakeBook({ { "Alice", "555" }, { "Bob", "666" } });
        folder.Write("rates.dat", "6\r\n6\r\n6\r\n6\r\n20\r\n");
        folder.Write("settings.dat", "1234\r\nNTL\r\nF\r\nCOM3\r\n");
        if (GetParam().log)
            folder.Write("Log.txt", GetParam().log);
        // The modem may be used by anybody; the folder and its files only read.
        ASSERT_EQ(::chmod(modem.PortPath().c_str(), 0666), 0);
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            if (!entry.is_symlink())
                fs::permissions(
                    entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(folder.Path(),
            fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec
                | fs::perms::others_read | fs::perms::others_exec);
        before = Files();
    }

    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            const std::string name = entry.path().filename().string();
            files[name]
                = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string() : folder.Read(name);
        }
        return files;
    }

    std::map<std::string, std::string> before;
};

TEST_P(ReadOnlyFolderTest, StartACallAndCloseSayWhatCannotBeWritten)
{
    const ReadOnlyCase& c = GetParam();
    const auto outcome = test::RunInChild(
        [&] {
            // Start-up: the phone book opens, read-only.
            Start();
            EXPECT_EQ(boxes.Texts(), std::vector<std::string> {});
            ASSERT_TRUE(main->PhoneBook().Active());
            EXPECT_FALSE(main->PhoneBook().CanModify());
            EXPECT_FALSE(Main<TDBNavigator>("DBNavigator")->Button(TDBNavigator::nbInsert)->isEnabled());
            EXPECT_EQ(Main<QLineEdit>("DBNumber")->text(), QStringLiteral("555"));
            EXPECT_EQ(data.CarrierPrefix, "1234") << "the settings are read";
            EXPECT_EQ(data.MinimumCharge, "20") << "the rates are read";

            // A call: dialled through the modem, counted, then the log cannot be written.
            Dial();
            EXPECT_EQ(modem.Received(14), "ATDT555\r\nATH\r\n");
            EXPECT_EQ(data.DialResult, "OK");
            EXPECT_TRUE(response->isVisible());
            EXPECT_TRUE(response->Counting());
            Call<QPushButton>("ReturnBtn")->click();
            EXPECT_EQ(boxes.Texts(),
                (std::vector<std::string> {
                    "Pick up phone and click OK", "Cannot create file " + folder.File("Log.txt") + "." }));
            EXPECT_EQ(boxes.errors.size(), 1u) << "shown by the general error handling";
            EXPECT_TRUE(response->isVisible()) << "the return button may be tried again";
            EXPECT_FALSE(response->Counting());
            // The close box is the way back to the main window.
            response->close();
            EXPECT_FALSE(response->isVisible());
            EXPECT_TRUE(main->isVisible());
            EXPECT_TRUE(main->StatusText().isEmpty());

            // Closing: the settings cannot be saved, the program ends all the same.
            boxes.shown.clear();
            boxes.errors.clear();
            EXPECT_TRUE(CloseMain());
            EXPECT_FALSE(main->isVisible());
            EXPECT_EQ(
                boxes.Texts(), std::vector<std::string> { "Settings Can Not Be Saved, File Is Read-Only" });
            EXPECT_EQ(boxes.errors, std::vector<std::string> {});
        },
        { .asNobody = true, .timeoutSeconds = 60 });
    if (outcome == test::ChildOutcome::CannotDropRoot)
        GTEST_SKIP() << "running as root and cannot become the user nobody: root writes into any folder";
    EXPECT_EQ(outcome, test::ChildOutcome::Passed) << c.name;
    EXPECT_EQ(Files(), before) << "nothing in the folder may change";
}

INSTANTIATE_TEST_SUITE_P(Folders, ReadOnlyFolderTest,
    ::testing::Values(ReadOnlyCase { "without_a_log", nullptr },
        ReadOnlyCase { "with_an_earlier_log", "Number,Name,Cost,Date\r\n777,Carol,0.200,12/1/26\r\n" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

#else

#include <gtest/gtest.h>

TEST(ReadOnlyFolder, OnWindows)
{
    GTEST_SKIP() << "POSIX only: a folder's permission bits for the user nobody (fork and setuid), and a "
                    "pseudo-terminal modem for the call";
}

#endif // _WIN32

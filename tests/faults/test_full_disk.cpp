// A disk that fills up while the program writes one of its files, driven
// through the windows as the user drives them: the call window's return
// button writes the call log, closing the main window saves the settings,
// the navigator's post button rewrites the phone book. Each time the old
// file must stay byte for byte, the user must see the error, and the window
// must stay usable, so that the same action succeeds once there is room.
//
// Each case runs in a forked child that owns the full disk (see FullDisk.h:
// a real 64 KiB tmpfs when mounting is allowed, a file size limit otherwise).

#ifndef _WIN32
#include "support/ChildProcess.h"
#include "support/FullDisk.h"
#include "support/ProgramWindowsFixture.h"
#include "ui/DBNavigator.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace tellaro;
using tellaro::test::FullDisk;
using tellaro::test::ProgramWindowsFixture;
using tellaro::ui::TDBNavigator;

namespace {

class FullDiskTest;

struct FullDiskCase
{
    const char* name;
    // Bytes the disk still takes when the action runs: 0, or part of the new file.
    std::size_t room;
    // A file whose size is added to the room (nullptr: none): the rewrite
    // gets that far before the disk is full. Needs a real disk-wide limit.
    const char* roomBeyond;
    // The user's action that writes the file.
    std::function<void(FullDiskTest&)> act;
    // Checks that the window is where the failed action left it, still usable.
    std::function<void(FullDiskTest&)> stillUsable;
    // With room again: the same action, and what the files hold afterwards.
    std::function<void(FullDiskTest&)> retry;
    // The start of the error text the user sees.
    std::string error;
    // The file the case is about is not there before (nullptr: it is).
    const char* missing = nullptr;
};

void PrintTo(const FullDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

class FullDiskTest : public ProgramWindowsFixture, public ::testing::WithParamInterface<FullDiskCase>
{
public:
    using ProgramWindowsFixture::boxes;
    using ProgramWindowsFixture::CloseMain;
    using ProgramWindowsFixture::data;
    using ProgramWindowsFixture::folder;
    using ProgramWindowsFixture::main;
    using ProgramWindowsFixture::response;

    template <typename T> T* MainControl(const char* name) const { return Main<T>(name); }
    template <typename T> T* CallControl(const char* name) const { return Call<T>(name); }

    // What the folder holds, file by file (the disk's own filler left out).
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            const std::string name = entry.path().filename().string();
            // The writers' empty lock files stay by design.
            const bool lockFile
                = name.size() > 13 && name.compare(name.size() - 13, 13, ".tellaro.lock") == 0;
            if (name != ".filler" && !lockFile)
                files[name] = folder.Read(name);
        }
        return files;
    }

    // A program folder as a user has it after some weeks: a phone book, the
    // rates, the settings and a log of many calls.
    void MakeProgramFolder()
    {
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 0; i < 150; ++i)
            entries.emplace_back("Person " + std::to_string(1000 + i), "0207" + std::to_string(100000 + i));
        MakeBook(entries);
        folder.Write("rates.dat", "6\r\n6\r\n6\r\n6\r\n0\r\n");
        folder.Write("settings.dat", "1234\r\nNTL\r\nF\r\nCOM3\r\n");
        std::string log = "Number,Name,Cost,Date\r\n";
        for (int i = 0; i < 150; ++i)
            log += "0207" + std::to_string(100000 + i) + ",Person " + std::to_string(1000 + i)
                + ",0.150,12/1/26\r\n";
        // 10 bytes short of whole pages (tmpfs hands out pages): the first
        // bytes of one more line fit, the rest needs a page a full disk does
        // not have, so the line is torn there.
        const std::string lastLine = "02079999,Person with a long name ,0.150,12/1/26\r\n";
        const std::size_t pages = (log.size() + lastLine.size() + 10 + 4095) / 4096;
        log += lastLine.substr(0, 33) + std::string(pages * 4096 - 10 - log.size() - lastLine.size(), 'x')
            + lastLine.substr(33);
        folder.Write("Log.txt", log);
    }

    // The call window as the dial request leaves it after a successful dial.
    void ShowCall()
    {
        data.CurrentRate = 6;
        data.LogNumber = "555";
        data.CallName = "Alice";
        ProgramWindowsFixture::ShowCall("OK");
    }

    void Post() { MainControl<TDBNavigator>("DBNavigator")->BtnClick(TDBNavigator::nbPost); }
};

TEST_P(FullDiskTest, TheOldFileStaysTheErrorIsShownAndTheWindowGoesOn)
{
    const FullDiskCase& c = GetParam();
    if (c.roomBeyond && !FullDisk::MountAllowed())
        GTEST_SKIP() << "a file size limit bounds each file, not the disk: this case needs a small tmpfs, "
                        "and mounting is not allowed here";
    const auto outcome = test::RunInChild(
        [&] {
            FullDisk disk(folder.Path());
            std::printf("[ full disk ] %s: %s\n", c.name, disk.Describe());
            MakeProgramFolder();
            if (c.missing)
                std::filesystem::remove(folder.File(c.missing));
            Start();
            ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
            const auto before = Files();

            // tmpfs hands out whole pages: the file beyond which the room
            // lies gets all the pages it needs.
            const std::size_t beyond
                = c.roomBeyond ? (folder.Read(c.roomBeyond).size() + 4095) / 4096 * 4096 : 0;
            disk.Fill(beyond + c.room);
            c.act(*this);
            ASSERT_EQ(boxes.errors.size(), 1u) << "the failed write must be shown once";
            EXPECT_EQ(boxes.errors[0].substr(0, c.error.size()), c.error) << boxes.errors[0];
            EXPECT_EQ(boxes.shown.size(), 1u) << "nothing else may be shown for a failed write";
            EXPECT_EQ(Files(), before) << "every file must stay byte for byte, no temporary file left";
            c.stillUsable(*this);

            // Still full: trying again fails the same way and changes nothing.
            c.act(*this);
            EXPECT_EQ(boxes.errors.size(), 2u);
            EXPECT_EQ(Files(), before);

            disk.Free();
            boxes.errors.clear();
            boxes.shown.clear();
            c.retry(*this);
            EXPECT_EQ(boxes.errors, std::vector<std::string> {});
        },
        { .timeoutSeconds = 120 });
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
}

const std::string DiskFullMessage = "I/O error 112.";

// The call log: the return button of the call window.
void ReturnFromTheCall(FullDiskTest& t)
{
    if (!t.response->isVisible())
        t.ShowCall();
    t.CallControl<QPushButton>("ReturnBtn")->click();
}

void CallWindowWaitsForARetry(FullDiskTest& t)
{
    EXPECT_TRUE(t.response->isVisible()) << "the call window stays for a retry";
    EXPECT_FALSE(t.main->isVisible());
    EXPECT_FALSE(t.response->Counting());
}

void TheCallIsLoggedOnce(FullDiskTest& t)
{
    const std::string old = t.folder.Read("Log.txt");
    t.CallControl<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(t.folder.Read("Log.txt"), old + "555,Alice,0.001,12/15/26\r\n")
        << "the call is logged once, after the earlier lines";
    ASSERT_EQ(t.boxes.shown.size(), 1u);
    EXPECT_EQ(t.boxes.shown[0].text, "The Call Cost 0.001");
    EXPECT_FALSE(t.response->isVisible());
    EXPECT_TRUE(t.main->isVisible());
}

// A log made for the first time: the header, then the call.
void TheNewLogHoldsTheHeaderAndTheCallOnce(FullDiskTest& t)
{
    t.CallControl<QPushButton>("ReturnBtn")->click();
    EXPECT_EQ(t.folder.Read("Log.txt"), "Number,Name,Cost,Date\r\n555,Alice,0.001,12/15/26\r\n");
    EXPECT_TRUE(t.main->isVisible());
}

// The settings: closing the main window.
void CloseWithAnotherPort(FullDiskTest& t)
{
    t.MainControl<QComboBox>("MyComPortCb")->setCurrentText(QStringLiteral("COM1"));
    EXPECT_FALSE(t.CloseMain()) << "a failed save abandons the close";
}

void MainWindowStaysOpen(FullDiskTest& t)
{
    EXPECT_TRUE(t.main->isVisible());
}

void TheCloseSavesAndEnds(FullDiskTest& t)
{
    EXPECT_TRUE(t.CloseMain());
    EXPECT_EQ(t.folder.Read("settings.dat"), "1234\r\nNTL\r\nF\r\nCOM1\r\n");
    EXPECT_TRUE(t.boxes.shown.empty());
}

// Without a settings file the window's own values are saved.
void TheCloseSavesTheWindowsValuesAndEnds(FullDiskTest& t)
{
    EXPECT_TRUE(t.CloseMain());
    EXPECT_EQ(t.folder.Read("settings.dat"), "\r\nNTL\r\nT\r\nCOM1\r\n");
    EXPECT_TRUE(t.boxes.shown.empty());
}

// The phone book: a name typed into the first entry, posted with the navigator.
void RenameAndPost(FullDiskTest& t)
{
    auto* name = t.MainControl<QLineEdit>("DBName");
    if (t.main->PhoneBook().State() == db::DatasetState::Browse) {
        name->selectAll();
        QTest::keyClicks(name, "Zed");
    }
    t.Post();
}

void TheEditStaysOpen(FullDiskTest& t)
{
    EXPECT_EQ(t.main->PhoneBook().State(), db::DatasetState::Edit) << "the typed change is kept";
    EXPECT_EQ(t.MainControl<QLineEdit>("DBName")->text(), QStringLiteral("Zed"));
    EXPECT_EQ(t.main->PhoneBook().RecordCount(), 150);
}

void ThePostIsWritten(FullDiskTest& t)
{
    t.Post();
    EXPECT_EQ(t.main->PhoneBook().State(), db::DatasetState::Browse);
    auto table = db::PhoneBookTable::Open(t.folder.Path());
    ASSERT_EQ(table->RecordCount(), 150);
    std::set<std::string> names;
    for (int r = 0; r < table->RecordCount(); ++r)
        names.insert(table->FieldText(r, table->NameField()));
    EXPECT_EQ(names.count("Zed"), 1u);
    EXPECT_EQ(names.count("Person 1000"), 0u) << "the first entry was the one renamed";
}

INSTANTIATE_TEST_SUITE_P(Writes, FullDiskTest,
    ::testing::Values(
        // Room for the writers' note in the lock file, none for the line.
        FullDiskCase { "call log", 4096, nullptr, ReturnFromTheCall, CallWindowWaitsForARetry,
            TheCallIsLoggedOnce, DiskFullMessage },
        // A half-written new log would be loaded by the next call: none may appear.
        FullDiskCase { "call log made for the first time", 0, nullptr, ReturnFromTheCall,
            CallWindowWaitsForARetry, TheNewLogHoldsTheHeaderAndTheCallOnce, DiskFullMessage, "Log.txt" },
        FullDiskCase { "settings", 0, nullptr, CloseWithAnotherPort, MainWindowStaysOpen,
            TheCloseSavesAndEnds, DiskFullMessage },
        // A half-written new file would be read at the next start: none may appear.
        FullDiskCase { "settings made for the first time", 0, nullptr, CloseWithAnotherPort,
            MainWindowStaysOpen, TheCloseSavesTheWindowsValuesAndEnds, DiskFullMessage, "settings.dat" },
        // The new data file is about 12 KB: it fails part-way.
        FullDiskCase { "phone book data file", 4096, nullptr, RenameAndPost, TheEditStaysOpen,
            ThePostIsWritten, "Cannot write" },
        // The new data file is written whole; the new index fails.
        FullDiskCase { "phone book index", 1024, "VQ.DB", RenameAndPost, TheEditStaysOpen, ThePostIsWritten,
            "Cannot write the primary index" }),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace

#else

#include <gtest/gtest.h>

TEST(FullDisk, OnWindows)
{
    GTEST_SKIP() << "POSIX only: a disk that fills up is a small tmpfs or a file size limit (setrlimit) in a "
                    "forked child; the file layer's own full-disk faults run on Windows in the core and db "
                    "tests (FaultyFiles)";
}

#endif // _WIN32

// A program folder two user accounts share (root and the user nobody): each
// one's lock files are another user's files to the other, and neither may
// keep the other from logging a call or editing the phone book. The lock
// files a user makes are readable by that user alone, so the second user
// either locks through the first one's file (root may open it) or, where it
// may not open it (nobody), writes without it.

#ifndef _WIN32

#include "core/CallLog.h"
#include "db/PhoneBookTable.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace tellaro;

namespace {

struct User
{
    const char* name;
    bool nobody;
};

struct SharedFolderCase
{
    const char* name;
    User first;
    User second;
};

void PrintTo(const SharedFolderCase& c, std::ostream* os)
{
    *os << c.name;
}

// What one user does in the folder: one call logged, one entry added.
void LogACallAndAddAnEntry(const std::string& folder, const std::string& who)
{
    CallLog log;
    log.LoadOrStart(folder + "Log.txt");
    log.AddCall("0190 " + who + "," + who + ",0,050,15/03/2024");
    log.Save(folder + "Log.txt");
    const auto book = db::PhoneBookTable::Open(folder);
    book->InsertRecord(book->RecordCount(), { { 0, who }, { 1, "0190 " + who } });
}

class SharedFolderTest : public ::testing::TestWithParam<SharedFolderCase>
{
};

TEST_P(SharedFolderTest, BothUsersLogTheirCallsAndKeepTheirEntries)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: two user accounts on one folder";
    const SharedFolderCase& c = GetParam();
    test::TempFolder folder;
    db::PhoneBookTable::Create(folder.Path());
    folder.Write("Log.txt", "Number,Name,Cost,Date\r\n");
    // A folder and files every user of the machine may write.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    for (const char* name : { "Log.txt", "VQ.DB", "VQ.PX" })
        ASSERT_EQ(::chmod(folder.File(name).c_str(), 0666), 0) << name;

    for (const User& user : { c.first, c.second }) {
        const auto outcome = test::RunInChild(
            [&] { LogACallAndAddAnEntry(folder.Path(), user.name); }, { .asNobody = user.nobody });
        if (outcome == test::ChildOutcome::CannotDropRoot)
            GTEST_SKIP() << "cannot become the user nobody";
        ASSERT_EQ(outcome, test::ChildOutcome::Passed) << user.name;
    }

    const std::string log = folder.Read("Log.txt");
    for (const User& user : { c.first, c.second })
        EXPECT_NE(log.find(std::string("0190 ") + user.name + "," + user.name + ","), std::string::npos)
            << user.name << " in\n"
            << log;
    const auto book = db::PhoneBookTable::Open(folder.Path());
    ASSERT_EQ(book->RecordCount(), 2);
    const std::set<std::string> names { book->FieldText(0, 0), book->FieldText(1, 0) };
    EXPECT_EQ(names, (std::set<std::string> { "nobody", "root" }));
}

INSTANTIATE_TEST_SUITE_P(Users, SharedFolderTest,
    ::testing::Values(SharedFolderCase { "RootFirst", { "root", false }, { "nobody", true } },
        SharedFolderCase { "NobodyFirst", { "nobody", true }, { "root", false } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

#endif // _WIN32

// A phone book whose index went missing: the program says the database is not
// found, as it always has, and starts on the book once the phone-book tool's
// reindex made the index again, every entry there.

#include "db/PhoneBookTable.h"
#include "support/ProgramWindowsFixture.h"

#include <QLineEdit>

#include <filesystem>

namespace {

class MissingIndexTest : public tellaro::test::ProgramWindowsFixture
{
};

TEST_F(MissingIndexTest, TheProgramStartsOnTheBookOnceItsIndexIsMadeAgain)
{
    MakeBook({ { "Alice", "555" }, { "Bob", "666" } });
    std::filesystem::remove(folder.File("VQ.PX"));
    EXPECT_FALSE(Start());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { "The Database is not found in the current folder" });
    Destroy();

    ASSERT_TRUE(tellaro::db::PhoneBookTable::Reindex(folder.Path()));
    boxes.shown.clear();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.Texts().front();
    EXPECT_EQ(main->PhoneBook().RecordCount(), 2);
    EXPECT_EQ(Main<QLineEdit>("DBName")->text(), QStringLiteral("Alice"));
}

} // namespace

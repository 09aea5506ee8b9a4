// The edits on a table held in memory: no file is read or written here.
#include "db/ParadoxTable.h"
#include "db/PhoneBookTestFiles.h"
#include "db/TableEdit.h"
#include "db/TableErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tellaro;
using namespace tellaro::db;

namespace {

// A table of Name A10 and Number A6, keyed on both or on none, with entries.
ParadoxTable MakeTable(int keyFields, const std::vector<std::pair<std::string, std::string>>& entries)
{
    ParadoxTable t = ParadoxTable::NewAlphaTable({ { "Name", 10 }, { "Number", 6 } }, keyFields, "VQ.DB");
    for (const auto& [name, number] : entries)
        ApplyEdit(t, InsertEdit { static_cast<int>(t.Records().size()), { { 0, name }, { 1, number } } });
    return t;
}

std::vector<std::string> Names(const ParadoxTable& t)
{
    std::vector<std::string> names;
    for (int r = 0; r < static_cast<int>(t.Records().size()); ++r)
        names.push_back(t.FieldText(r, 0));
    return names;
}

using Names_t = std::vector<std::string>;

TEST(TableEdit, InsertsGoByKeyOrByPosition)
{
    ParadoxTable keyed = MakeTable(2, { { "Carol", "3" }, { "Alice", "1" } });
    EXPECT_EQ(ApplyEdit(keyed, InsertEdit { 0, { { 0, "Bob" }, { 1, "2" } } }), 1);
    EXPECT_EQ(Names(keyed), (Names_t { "Alice", "Bob", "Carol" }));
    // Two entries may share a name: the key is name and number.
    EXPECT_EQ(ApplyEdit(keyed, InsertEdit { 0, { { 0, "Bob" }, { 1, "1" } } }), 1);
    EXPECT_EQ(Names(keyed), (Names_t { "Alice", "Bob", "Bob", "Carol" }));

    ParadoxTable plain = MakeTable(0, { { "Carol", "3" }, { "Alice", "1" } });
    EXPECT_EQ(ApplyEdit(plain, InsertEdit { 1, { { 0, "Bob" } } }), 1);
    EXPECT_EQ(ApplyEdit(plain, InsertEdit { 99, { { 0, "Last" } } }), 3) << "a position past the end appends";
    EXPECT_EQ(ApplyEdit(plain, InsertEdit { -5, { { 0, "First" } } }), 0);
    EXPECT_EQ(Names(plain), (Names_t { "First", "Carol", "Bob", "Alice", "Last" }));
}

TEST(TableEdit, ATakenKeyIsAKeyViolation)
{
    ParadoxTable t = MakeTable(2, { { "Alice", "1" }, { "Bob", "2" } });
    EXPECT_THROW(ApplyEdit(t, InsertEdit { 0, { { 0, "Bob" }, { 1, "2" } } }), KeyViolation);
    const std::string bob(t.Records()[1]);
    EXPECT_THROW(ApplyEdit(t, UpdateEdit { 1, bob, { { 0, "Alice" }, { 1, "1" } } }), KeyViolation);
    EXPECT_EQ(Names(t), (Names_t { "Alice", "Bob" }));
}

TEST(TableEdit, AnUpdateThatChangesTheKeyMovesTheRecord)
{
    ParadoxTable t = MakeTable(2, { { "Alice", "1" }, { "Bob", "2" }, { "Carol", "3" } });
    EXPECT_EQ(ApplyEdit(t, UpdateEdit { 0, std::string(t.Records()[0]), { { 0, "Dave" } } }), 2);
    EXPECT_EQ(Names(t), (Names_t { "Bob", "Carol", "Dave" }));
    EXPECT_EQ(t.FieldText(2, 1), "1") << "fields not named keep their value";
    EXPECT_EQ(ApplyEdit(t, UpdateEdit { 2, std::string(t.Records()[2]), { { 1, "9" } } }), 2);
}

// A change made on a fresh copy of the table, which another program wrote
// since the change was asked for, finds its record by its bytes.
TEST(TableEdit, AChangeIsMadeAgainOnTheTableAsAnotherProgramLeftIt)
{
    const ParadoxTable before = MakeTable(2, { { "Bob", "2" }, { "Carol", "3" } });
    const std::string carol(before.Records()[1]);

    ParadoxTable fresh = MakeTable(2, { { "Alice", "1" }, { "Bob", "2" }, { "Carol", "3" } });
    EXPECT_EQ(ApplyEdit(fresh, UpdateEdit { 1, carol, { { 0, "Chris" } } }), 2) << "found at its new place";
    EXPECT_EQ(Names(fresh), (Names_t { "Alice", "Bob", "Chris" }));

    ParadoxTable changed = MakeTable(2, { { "Bob", "2" }, { "Carol", "33" } });
    try {
        ApplyEdit(changed, UpdateEdit { 1, carol, { { 0, "Chris" } } });
        ADD_FAILURE() << "updated a record another program changed";
    } catch (const TableError& e) {
        EXPECT_EQ(std::string(e.what()),
            "The record was changed or deleted by another user; the phone book has been read again");
    }
    EXPECT_EQ(ApplyEdit(changed, DeleteEdit { 1, carol }), std::nullopt)
        << "left as the other program left it";
    EXPECT_EQ(Names(changed), (Names_t { "Bob", "Carol" }));

    ParadoxTable moved = MakeTable(2, { { "Alice", "1" }, { "Bob", "2" }, { "Carol", "3" } });
    EXPECT_EQ(ApplyEdit(moved, DeleteEdit { 1, carol }), -1);
    EXPECT_EQ(Names(moved), (Names_t { "Alice", "Bob" }));
}

TEST(TableEdit, ManyRecordsAreMergedByKeyAndTheFirstFailureIsNamed)
{
    ParadoxTable t = MakeTable(2, { { "Bob", "2" } });
    EXPECT_EQ(ApplyEdit(t,
                  InsertManyEdit { { { { 0, "Dave" }, { 1, "4" } }, { { 0, "Alice" }, { 1, "1" } },
                                       { { 0, "Carol" }, { 1, "3" } } },
                      {} }),
        3);
    EXPECT_EQ(Names(t), (Names_t { "Alice", "Bob", "Carol", "Dave" }));

    struct Case
    {
        const char* name;
        InsertManyEdit edit;
        const char* message;
    };
    const std::vector<Case> cases {
        { "a key the table has",
            { { { { 0, "Eve" }, { 1, "5" } }, { { 0, "Bob" }, { 1, "2" } } }, { "line 2", "line 3" } },
            "line 3: Key violation" },
        { "a key twice among the new", { { { { 0, "Eve" }, { 1, "5" } }, { { 0, "Eve" }, { 1, "5" } } }, {} },
            "Record 2: Key violation" },
        { "a text too long",
            { { { { 0, "Eve" }, { 1, "5" } }, { { 0, "Bartholomew Jr" }, { 1, "6" } } }, { "Eve" } },
            "Record 2: 'Bartholomew Jr' is too long for field 'Name' (at most 10 characters)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParadoxTable copy = t;
        try {
            ApplyEdit(copy, c.edit);
            ADD_FAILURE() << "inserted";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The sample customer table: an autoincrement key (44 given out so far),
// FirstName and LastName alpha fields.
ParadoxTable Customers()
{
    return ParadoxTable::Load(test::SamplePath("CUSTOMER.DB"), "", "CUSTOMER.DB", "");
}

// Changes are made in place: taken back (the files could not be written),
// the table is as it was, its autoincrement value included.
TEST(TableEdit, AChangeTakenBackLeavesTheTableAsItWas)
{
    const auto keyed = [] { return MakeTable(2, { { "Alice", "1" }, { "Bob", "2" }, { "Carol", "3" } }); };
    const auto plain = [] { return MakeTable(0, { { "Carol", "3" }, { "Alice", "1" }, { "Bob", "2" } }); };
    struct Case
    {
        const char* name;
        std::function<ParadoxTable()> table;
        std::function<TableEdit(const ParadoxTable&)> edit;
    };
    const std::vector<Case> cases = {
        { "insert by key", keyed,
            [](const ParadoxTable&) {
                return InsertEdit { 0, { { 0, "Bea" }, { 1, "9" } } };
            } },
        { "insert by position", plain,
            [](const ParadoxTable&) {
                return InsertEdit { 1, { { 0, "Dave" } } };
            } },
        { "insert with the next autoincrement value", Customers,
            [](const ParadoxTable&) {
                return InsertEdit { 0, { { 1, "New" } } };
            } },
        { "update that moves the record", keyed,
            [](const ParadoxTable& t) {
                return UpdateEdit { 0, std::string(t.Records()[0]), { { 0, "Dave" } } };
            } },
        { "update in place", plain,
            [](const ParadoxTable& t) {
                return UpdateEdit { 1, std::string(t.Records()[1]), { { 1, "9" } } };
            } },
        { "delete", keyed,
            [](const ParadoxTable& t) {
                return DeleteEdit { 1, std::string(t.Records()[1]) };
            } },
        { "many by key", keyed,
            [](const ParadoxTable&) {
                return InsertManyEdit { { { { 0, "Ann" }, { 1, "0" } }, { { 0, "Zoe" }, { 1, "9" } } }, {} };
            } },
        { "many with autoincrement values", Customers,
            [](const ParadoxTable&) {
                return InsertManyEdit { { { { 1, "A" } }, { { 1, "B" } } }, {} };
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParadoxTable t = c.table();
        const std::vector<std::string> before = t.Records().ToStrings();
        const std::int32_t autoInc = t.AutoInc();
        EditUndo undo;
        ASSERT_TRUE(ApplyEdit(t, c.edit(t), &undo));
        EXPECT_NE(t.Records().ToStrings(), before);
        UndoEdit(t, undo);
        EXPECT_EQ(t.Records().ToStrings(), before);
        EXPECT_EQ(t.AutoInc(), autoInc);
    }
}

// A change that fails leaves the table as it was: the checks come before
// anything is changed, and an autoincrement value given to a record that
// then fails is taken back.
TEST(TableEdit, AChangeThatFailsLeavesTheTableAsItWas)
{
    struct Case
    {
        const char* name;
        std::function<ParadoxTable()> table;
        TableEdit edit;
    };
    const std::vector<Case> cases = {
        { "a taken key",
            [] {
                return MakeTable(2, { { "Alice", "1" } });
            },
            InsertEdit { 0, { { 0, "Alice" }, { 1, "1" } } } },
        { "a text too long", Customers, InsertEdit { 0, { { 1, std::string(60, 'x') } } } },
        { "the second of many too long", Customers,
            InsertManyEdit { { { { 1, "Fine" } }, { { 1, std::string(60, 'x') } } }, {} } },
        { "a record changed meanwhile",
            [] {
                return MakeTable(2, { { "Alice", "1" } });
            },
            UpdateEdit { 0, "not the record's bytes", { { 0, "Bob" } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParadoxTable t = c.table();
        const std::vector<std::string> before = t.Records().ToStrings();
        const std::int32_t autoInc = t.AutoInc();
        EXPECT_THROW(ApplyEdit(t, c.edit), Error);
        EXPECT_EQ(t.Records().ToStrings(), before);
        EXPECT_EQ(t.AutoInc(), autoInc);
    }
}

TEST(TableEdit, TextsAreCheckedBeforeTheyAreStored)
{
    const ParadoxTable t = MakeTable(2, {});
    struct Case
    {
        int field;
        std::string text;
        const char* message; // nullptr: accepted
    };
    const std::vector<Case> cases {
        { 0, "Zoë Müller", nullptr },
        { 0, "0123456789", nullptr },
        { 0, "01234567890", "'01234567890' is too long for field 'Name' (at most 10 characters)" },
        { 1, "\xE2\x82\xAC 5", nullptr }, // the euro sign is in code page 1252
        { 1, "\xE2\x98\x8E",
            "The character '\xE2\x98\x8E' cannot be stored in field 'Number' (code page 1252)" },
        { 0, std::string("a\0b", 3), "The text for field 'Name' holds a character that cannot be stored" },
        // Control characters are never stored: a carriage return would end a
        // modem command, an escape would reach a terminal.
        { 1, "0123\rATS0=1\r", "The text for field 'Number' holds a character that cannot be stored" },
        { 0, "a\nb", "The text for field 'Name' holds a character that cannot be stored" },
        { 0, "a\tb", "The text for field 'Name' holds a character that cannot be stored" },
        { 0, "\x1b[2J", "The text for field 'Name' holds a character that cannot be stored" },
        { 0, "del\x7f", "The text for field 'Name' holds a character that cannot be stored" },
        { 0, "0,, 4-6#*+", nullptr }, // every printable character may be stored
        { 0, "\xC3", "The text for field 'Name' is not valid text" },
        { 2, "x", "There is no field 2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            CheckFieldText(t, c.field, c.text);
            EXPECT_EQ(c.message, nullptr) << "accepted";
        } catch (const FieldValueError& e) {
            ASSERT_NE(c.message, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

} // namespace

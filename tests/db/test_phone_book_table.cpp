// The phone book's table: round trips through rewrites, keys, text checks,
// fields kept byte for byte, read-only files, two programs on one folder,
// and writes that fail half-way.

#include "db/ParadoxTable.h"
#include "db/PhoneBookTable.h"
#include "db/PhoneBookTestFiles.h"
#include "db/TableErrors.h"
#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tellaro::db {
namespace {

using test::TempFolder;
using Entry = std::pair<std::string, std::string>;

std::vector<Entry> Entries(const PhoneBookTable& t)
{
    std::vector<Entry> out;
    for (int r = 0; r < t.RecordCount(); ++r)
        out.emplace_back(t.FieldText(r, t.NameField()), t.FieldText(r, t.NumberField()));
    return out;
}

std::string PersonName(int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "Person %07d", i);
    return buf;
}

std::string PersonNumber(int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%07d", i);
    return buf;
}

// Reopens the folder and checks the table against the expected entries,
// and that pxlib and Tellaro's reader read the same records and find every
// data block in the primary index.
void ExpectTable(const TempFolder& folder, std::vector<Entry> expected)
{
    std::sort(expected.begin(), expected.end());
    auto table = PhoneBookTable::Open(folder.Path());
    EXPECT_EQ(Entries(*table), expected);
#ifdef TELLARO_WITH_PXLIB
    EXPECT_EQ(test::PxlibRecords(folder.File("VQ.DB")).size(), expected.size());
#endif
    test::ExpectIndexOfData(folder.File("VQ.DB"), folder.File("VQ.PX"));
    EXPECT_TRUE(test::FilesContaining(folder, ".tmp-").empty());
}

struct RoundTripCase
{
    int size;
    int blockKilobytes; // 0: as new tables are made
};

std::ostream& operator<<(std::ostream& os, const RoundTripCase& c)
{
    return os << c.size << " entries, block " << c.blockKilobytes << "K";
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(RoundTrip, InsertEditDeleteSurviveReopening)
{
    const int size = GetParam().size;
    TempFolder folder;
    test::MakePhoneBook(folder, size, GetParam().blockKilobytes);
    std::vector<Entry> expected;
    for (int i = 1; i <= size; ++i)
        expected.emplace_back(PersonName(i), PersonNumber(i));
    ExpectTable(folder, expected);

    auto table = PhoneBookTable::Open(folder.Path());
    // Insert: it takes its place by key.
    const int at = table->InsertRecord(0, { { 0, "Person 0000001a" }, { 1, "+49 (0) 30 1234,,5" } });
    expected.emplace_back("Person 0000001a", "+49 (0) 30 1234,,5");
    EXPECT_EQ(at, size >= 1 ? 1 : 0);
    ExpectTable(folder, expected);

    // Edit: a key change moves the record to its new place.
    const int moved = table->UpdateRecord(0, { { 0, "Zoe" } });
    std::sort(expected.begin(), expected.end());
    expected.front().first = "Zoe";
    EXPECT_EQ(moved, table->RecordCount() - 1);
    EXPECT_EQ(table->FieldText(moved, 0), "Zoe");
    ExpectTable(folder, expected);

    // Delete.
    table->DeleteRecord(moved);
    std::sort(expected.begin(), expected.end());
    expected.pop_back();
    ExpectTable(folder, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip,
    ::testing::Values(RoundTripCase { 0, 0 }, RoundTripCase { 1, 0 }, RoundTripCase { 252, 0 },
        RoundTripCase { 3000, 0 }, RoundTripCase { 31, 2 }, RoundTripCase { 100, 2 },
        RoundTripCase { 3000, 2 }, RoundTripCase { 3000, 1 }));

// With 2K blocks a two-level index ends at 24,304 entries of this key (28
// index entries in a block, 31 records in a data block): the table grows a
// third level and stays writable, and the new tables' 16K blocks hold
// 100,000 entries in two.
TEST(PhoneBookTable, TablesGrowMoreIndexLevelsAsTheyNeed)
{
    TempFolder small, large;
    test::MakePhoneBook(small, 20000, 2);
    auto table = PhoneBookTable::Open(small.Path());
    std::vector<FieldChanges> more;
    for (int i = 20001; i <= 30000; ++i)
        more.push_back({ { 0, PersonName(i) }, { 1, PersonNumber(i) } });
    table->InsertRecords(more);
    table->UpdateRecord(0, { { 1, "changed" } });
    table->DeleteRecord(29999);
    EXPECT_EQ(test::ExpectIndexOfData(small.File("VQ.DB"), small.File("VQ.PX")), 3);
    auto back = PhoneBookTable::Open(small.Path());
    ASSERT_EQ(back->RecordCount(), 29999);
    EXPECT_EQ(back->FieldText(0, 1), "changed");
    EXPECT_EQ(back->FieldText(29998, 0), PersonName(29999));

    test::MakePhoneBook(large, 100000);
    EXPECT_EQ(test::ExpectIndexOfData(large.File("VQ.DB"), large.File("VQ.PX")), 2);
#ifdef TELLARO_WITH_PXLIB
    EXPECT_EQ(test::IndexRecordCount(large.File("VQ.PX")), 100000);
#endif
    auto big = PhoneBookTable::Open(large.Path());
    EXPECT_EQ(big->RecordCount(), 100000);
    EXPECT_EQ(big->FieldText(99999, 0), PersonName(100000));
}

TEST(PhoneBookTable, NewTableHasNameAndNumberAndKeepsTwoEntriesOfOneName)
{
    TempFolder folder;
    PhoneBookTable::Create(folder.Path());
    auto table = PhoneBookTable::Open(folder.Path());
    ASSERT_EQ(table->FieldCount(), 2);
    EXPECT_EQ(table->Field(0).name, "Name");
    EXPECT_EQ(table->Field(1).name, "Number");
    EXPECT_EQ(table->NameLength(), PhoneBookTable::CreatedNameLength);
    EXPECT_EQ(table->NumberLength(), PhoneBookTable::CreatedNumberLength);
    EXPECT_TRUE(table->IsKeyed());
    EXPECT_FALSE(table->IsReadOnly());
    EXPECT_EQ(table->CodePage(), 1252);

    table->InsertRecord(0, { { 0, "Anna" }, { 1, "111" } });
    table->InsertRecord(0, { { 0, "Anna" }, { 1, "222" } });
    ExpectTable(folder, { { "Anna", "111" }, { "Anna", "222" } });
    // A table Tellaro made needs no copy of the original.
    EXPECT_FALSE(folder.Exists("VQ.DB.orig"));
    EXPECT_THROW(PhoneBookTable::Create(folder.Path()), TableError);
}

TEST(PhoneBookTable, KeyViolationChangesNothing)
{
    TempFolder folder;
    test::MakePhoneBook(folder, 3);
    const std::string data = folder.Read("VQ.DB"), index = folder.Read("VQ.PX");
    auto table = PhoneBookTable::Open(folder.Path());
    if (const auto e = test::Thrown<KeyViolation>(
            [&] {
                table->InsertRecord(0, { { 0, PersonName(2) }, { 1, PersonNumber(2) } });
            },
            "inserted a taken key")) {
        EXPECT_STREQ(e->what(), "Key violation");
    }
    EXPECT_THROW(table->UpdateRecord(0, { { 0, PersonName(3) }, { 1, PersonNumber(3) } }), KeyViolation);
    EXPECT_THROW(table->InsertRecords(
                     { { { 0, "New" }, { 1, "1" } }, { { 0, "New" }, { 1, "1" } } }, { "line 2", "line 3" }),
        KeyViolation);
    EXPECT_EQ(folder.Read("VQ.DB"), data);
    EXPECT_EQ(folder.Read("VQ.PX"), index);
    EXPECT_EQ(table->RecordCount(), 3);
}

struct TextCase
{
    const char* what;
    std::string text;
    const char* error; // nullptr: stored as given
};

TEST(PhoneBookTable, TextIsStoredWholeOrRefused)
{
    TempFolder folder;
    test::MakePhoneBook(folder, 1);
    const std::vector<TextCase> cases = {
        { "exactly the field's length", std::string(40, 'x'), nullptr },
        { "one character too long", std::string(41, 'x'),
            "is too long for field 'Name' (at most 40 characters)" },
        { "accented letters of code page 1252", "Ren\xC3\xA9 \xE2\x82\xAC", nullptr },
        { "40 accented letters (80 bytes of UTF-8)",
            [] {
                std::string s;
                for (int i = 0; i < 40; ++i)
                    s += "\xC3\xA9";
                return s;
            }(),
            nullptr },
        { "a character code page 1252 lacks", "\xE6\x97\xA5", "cannot be stored in field 'Name'" },
        { "a NUL character", std::string("a\0b", 3), "cannot be stored" },
        { "text that is not UTF-8", "\xC3", "is not valid text" },
    };
    auto table = PhoneBookTable::Open(folder.Path());
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = folder.Read("VQ.DB");
        if (c.error == nullptr) {
            const int row = table->UpdateRecord(0, { { 0, c.text } });
            EXPECT_EQ(table->FieldText(row, 0), c.text);
            EXPECT_EQ(PhoneBookTable::Open(folder.Path())->FieldText(0, 0), c.text);
            continue;
        }
        if (const auto e = test::Thrown<FieldValueError>(
                [&] {
                    table->UpdateRecord(0, { { 0, c.text } });
                },
                "stored")) {
            EXPECT_NE(std::string(e->what()).find(c.error), std::string::npos) << e->what();
        }
        EXPECT_EQ(folder.Read("VQ.DB"), before);
    }
}

TEST(PhoneBookTable, OtherFieldsAndTheMemoFileStayByteForByte)
{
    TempFolder folder;
    test::MakeCustomerPhoneBook(folder);
    const std::string data = folder.Read("VQ.DB"), index = folder.Read("VQ.PX"), memo = folder.Read("VQ.MB");
    const ParadoxTable before = ParadoxTable::Load(folder.File("VQ.DB"), "", "VQ.DB", "");

    auto table = PhoneBookTable::Open(folder.Path());
    ASSERT_EQ(table->NameField(), 1);
    ASSERT_EQ(table->NumberField(), 2);
    EXPECT_EQ(table->NameLength(), 51);
    EXPECT_EQ(table->FieldText(0, 1), "Luke");
    const int comments = table->FindField("comments");
    ASSERT_EQ(comments, 8);
    EXPECT_TRUE(table->FieldText(0, comments) == "(MEMO)" || table->FieldText(0, comments) == "(Memo)");

    table->UpdateRecord(3, { { 1, "Changed" } });

    const ParadoxTable after
        = ParadoxTable::Load(folder.File("VQ.DB"), folder.File("VQ.PX"), "VQ.DB", "VQ.PX");
    ASSERT_EQ(after.Records().size(), before.Records().size());
    for (std::size_t r = 0; r < before.Records().size(); ++r) {
        for (int f = 0; f < static_cast<int>(before.Fields().size()); ++f) {
            if (r == 3 && f == 1)
                continue;
            EXPECT_EQ(after.FieldBytes(after.Records()[r], f), before.FieldBytes(before.Records()[r], f))
                << "record " << r << " field " << f;
        }
    }
    EXPECT_EQ(after.FieldText(3, 1), "Changed");
    EXPECT_EQ(folder.Read("VQ.MB"), memo);
#ifdef TELLARO_WITH_PXLIB
    EXPECT_EQ(test::IndexRecordCount(folder.File("VQ.PX")), 20);
#endif

    // The originals are kept beside the table, once.
    EXPECT_EQ(folder.Read("VQ.DB.orig"), data);
    EXPECT_EQ(folder.Read("VQ.PX.orig"), index);
    EXPECT_EQ(folder.Read("VQ.MB.orig"), memo);
    folder.Write("VQ.DB.orig", "kept");
    table->UpdateRecord(4, { { 2, "Also changed" } });
    EXPECT_EQ(folder.Read("VQ.DB.orig"), "kept");
}

TEST(PhoneBookTable, NewRecordTakesTheNextAutoincrementValue)
{
    TempFolder folder;
    test::MakeCustomerPhoneBook(folder);
    auto table = PhoneBookTable::Open(folder.Path());
    // The header says 44 was given out (records 21 to 44 are gone).
    const int first = table->InsertRecord(0, { { 1, "New" }, { 2, "1" } });
    const int second = table->InsertRecord(0, { { 1, "Newer" }, { 2, "2" } });
    EXPECT_EQ(table->FieldText(first, 0), "45");
    EXPECT_EQ(table->FieldText(second, 0), "46");
    EXPECT_EQ(second, 21); // keyed on the number: at the end
    const ParadoxTable back
        = ParadoxTable::Load(folder.File("VQ.DB"), folder.File("VQ.PX"), "VQ.DB", "VQ.PX");
    EXPECT_EQ(back.AutoInc(), 46);
#ifdef TELLARO_WITH_PXLIB
    EXPECT_EQ(test::IndexRecordCount(folder.File("VQ.PX")), 22);
#endif
}

TEST(PhoneBookTable, OnlyAlphaFieldsCanBeEdited)
{
    TempFolder folder;
    test::MakeCustomerPhoneBook(folder);
    auto table = PhoneBookTable::Open(folder.Path());
    for (int field : { 0, 8, 9 }) { // autoincrement, memo, date
        EXPECT_EQ(table->MaxLength(field), 0);
        if (const auto e = test::Thrown<FieldValueError>(
                [&] {
                    table->UpdateRecord(0, { { field, "1" } });
                },
                "field " + std::to_string(field) + " edited")) {
            EXPECT_STREQ(e->what(), "This field cannot be edited here");
        }
    }
}

TEST(PhoneBookTable, TableWithoutKeyKeepsItsOrderAndCodePage437)
{
    TempFolder folder;
    test::MakeContactsPhoneBook(folder);
    auto table = PhoneBookTable::Open(folder.Path());
    EXPECT_FALSE(table->IsKeyed());
    EXPECT_EQ(table->CodePage(), 437);
    EXPECT_EQ(
        table->InsertRecord(1, { { 0, "B\xC3\xA9la" }, { 3, "1" } }), 1); // "Béla" before the second record
    EXPECT_THROW(table->UpdateRecord(0, { { 0, "\xE2\x82\xAC" } }), FieldValueError); // € is not in 437
    auto back = PhoneBookTable::Open(folder.Path());
    ASSERT_EQ(back->RecordCount(), 56);
    EXPECT_EQ(back->FieldText(0, 0), "Pan");
    EXPECT_EQ(back->FieldText(1, 0), "B\xC3\xA9la");
    EXPECT_EQ(back->FieldText(2, 0), "Dealy");
    const ParadoxTable raw = ParadoxTable::Load(folder.File("VQ.DB"), "", "VQ.DB", "");
    EXPECT_EQ(raw.FieldBytes(raw.Records()[1], 0).substr(0, 4), "B\x82la");
    // A table without key has no index to write.
    EXPECT_EQ(folder.Read("VQ.PX"), "");
}

// A keyed book whose index is gone, or damaged, is read from its data file
// alone, and Reindex makes the index again: for a book Tellaro wrote, the very
// bytes its writer made before; for one Paradox wrote, an index both readers
// hold to the data file, with the files as they were kept beside them. A book
// without key has no index to make, and nothing is written.
struct ReindexCase
{
    const char* name;
    bool paradoxMade;
    bool damaged; // else missing
};

class Reindex : public ::testing::TestWithParam<ReindexCase>
{
};

TEST_P(Reindex, MakesTheIndexAgainFromTheDataFile)
{
    const ReindexCase& c = GetParam();
    TempFolder folder;
    if (c.paradoxMade)
        test::MakeCustomerPhoneBook(folder);
    else
        test::MakePhoneBook(folder, 600); // three data blocks
    const std::vector<Entry> entries = Entries(*PhoneBookTable::Open(folder.Path()));
    const std::string data = folder.Read("VQ.DB"), index = folder.Read("VQ.PX");
    const std::string damage = std::string(100, 'x');
    if (c.damaged) {
        folder.Write("VQ.PX", damage);
        if (const auto e = test::Thrown<TableError>([&] { PhoneBookTable::Open(folder.Path()); })) {
            EXPECT_NE(std::string(e->what()).find("VQ.PX"), std::string::npos) << e->what();
        }
    } else {
        std::filesystem::remove(folder.File("VQ.PX"));
        const auto table = PhoneBookTable::Open(folder.Path());
        EXPECT_TRUE(table->IndexMissing());
        EXPECT_EQ(Entries(*table), entries);
    }

    ASSERT_TRUE(PhoneBookTable::Reindex(folder.Path()));
    const auto table = PhoneBookTable::Open(folder.Path());
    EXPECT_FALSE(table->IndexMissing());
    EXPECT_EQ(Entries(*table), entries);
    test::ExpectIndexOfData(folder.File("VQ.DB"), folder.File("VQ.PX"));
    if (!c.paradoxMade) {
        EXPECT_EQ(folder.Read("VQ.DB"), data);
        EXPECT_EQ(folder.Read("VQ.PX"), index);
    } else {
        EXPECT_EQ(folder.Read("VQ.DB.orig"), data);
        EXPECT_EQ(std::filesystem::exists(folder.File("VQ.PX.orig")), c.damaged);
        if (c.damaged) {
            EXPECT_EQ(folder.Read("VQ.PX.orig"), damage);
        }
    }
    EXPECT_TRUE(test::FilesContaining(folder, ".tmp-").empty());
}

INSTANTIATE_TEST_SUITE_P(Books, Reindex,
    ::testing::Values(ReindexCase { "TellarosMissing", false, false },
        ReindexCase { "TellarosDamaged", false, true }, ReindexCase { "ParadoxsMissing", true, false },
        ReindexCase { "ParadoxsDamaged", true, true }),
    [](const ::testing::TestParamInfo<ReindexCase>& info) { return std::string(info.param.name); });

TEST(PhoneBookTable, ABookWithoutKeyHasNoIndexToMake)
{
    TempFolder folder;
    test::MakeContactsPhoneBook(folder);
    std::filesystem::remove(folder.File("VQ.PX"));
    const std::string data = folder.Read("VQ.DB");
    EXPECT_FALSE(PhoneBookTable::Open(folder.Path())->IndexMissing());
    EXPECT_FALSE(PhoneBookTable::Reindex(folder.Path()));
    EXPECT_FALSE(std::filesystem::exists(folder.File("VQ.PX")));
    EXPECT_EQ(folder.Read("VQ.DB"), data);
}

// Tables made by Paradox 3, 4 and 7, keyed and not, rewritten with one
// change and one new record: pxlib reads the result, the index counts every
// record, and the untouched records keep their bytes.
struct LegacyCase
{
    const char* sample; // without extension
    std::map<std::string, std::string> renames; // to `Name` and `Number`
    bool keyed;
};

TEST(PhoneBookTable, OlderTablesStayValidAfterRewrites)
{
    const std::vector<LegacyCase> cases = {
        { "AREA-PDX/AREACODE", { { "Country", "Name" }, { "Full State", "Number" } }, true }, // 4.0, 437
        { "PCLDATA/LPI", { { "Parameter", "Name" }, { "Command", "Number" } }, false }, // 3.0, no code page
        { "SERVER", { { "LIBRARY", "Name" }, { "HANDLER", "Number" } }, true }, // 7.0, two key fields, 1252
    };
    for (const LegacyCase& c : cases) {
        SCOPED_TRACE(c.sample);
        const std::string source = test::SamplePath(std::string(c.sample) + ".DB");
        TempFolder folder;
        test::WriteFile(folder.File("VQ.DB"), test::RenameFields(test::ReadFile(source), c.renames));
        test::WriteFile(folder.File("VQ.PX"),
            c.keyed ? test::ReadFile(test::SamplePath(std::string(c.sample) + ".PX")) : std::string());
        const ParadoxTable before = ParadoxTable::Load(folder.File("VQ.DB"), "", "VQ.DB", "");

        auto table = PhoneBookTable::Open(folder.Path());
        EXPECT_EQ(table->IsKeyed(), c.keyed);
        const int changed = table->UpdateRecord(2, { { table->NameField(), "Changed" } });
        EXPECT_EQ(changed, 2);
        table->InsertRecord(0, { { 0, "0" }, { table->NameField(), "New" } });

        const ParadoxTable after = ParadoxTable::Load(folder.File("VQ.DB"), "", "VQ.DB", "");
        const std::size_t count = before.Records().size() + 1;
        ASSERT_EQ(after.Records().size(), count);
#ifdef TELLARO_WITH_PXLIB
        EXPECT_EQ(test::PxlibRecords(folder.File("VQ.DB")), after.Records().ToStrings());
        if (c.keyed) {
            EXPECT_EQ(test::IndexRecordCount(folder.File("VQ.PX")), static_cast<long long>(count));
        }
#endif
        if (c.keyed)
            test::ExpectIndexOfData(folder.File("VQ.DB"), folder.File("VQ.PX"));
        // The new record went first (key "0" or position 0); the others keep
        // their bytes, but for the one changed field.
        for (std::size_t r = 0; r < before.Records().size(); ++r) {
            std::string expected(before.Records()[r]);
            if (r == 2) {
                const int f = table->NameField();
                std::string field(
                    static_cast<std::size_t>(before.Fields()[static_cast<std::size_t>(f)].size), '\0');
                field.replace(0, 7, "Changed");
                expected.replace(static_cast<std::size_t>(before.FieldOffset(f)), field.size(), field);
            }
            EXPECT_EQ(after.Records()[r + 1], expected) << "record " << r;
        }
        EXPECT_EQ(folder.Read("VQ.DB.orig"), test::RenameFields(test::ReadFile(source), c.renames));
    }
}

TEST(PhoneBookTable, LeftoversOfAStoppedWriterGoAtTheNextWrite)
{
    TempFolder folder;
    test::MakePhoneBook(folder, 1);
    folder.Write("VQ.DB.tmp-a1B2c3", "half a table");
    folder.Write("VQ.PX.tmp-Zz9Yy8", "half an index");
    folder.Write("VQ.DB.tmp-notours.txt", "the user's");
    auto table = PhoneBookTable::Open(folder.Path());
    table->InsertRecord(0, { { 0, "Next" } });
    EXPECT_FALSE(folder.Exists("VQ.DB.tmp-a1B2c3"));
    EXPECT_FALSE(folder.Exists("VQ.PX.tmp-Zz9Yy8"));
    EXPECT_TRUE(folder.Exists("VQ.DB.tmp-notours.txt"));
}

struct ReadOnlyCase
{
    const char* what;
    const char* path; // made read-only (relative to the folder, "" = the folder)
};

// Permission bits are looked at, not only access(): they make the table
// read-only for every user, the administrator included.
TEST(PhoneBookTable, ReadOnlyFilesOrFolderOpenReadOnly)
{
    std::vector<ReadOnlyCase> cases = { { "data file", "VQ.DB" }, { "index", "VQ.PX" } };
#ifndef _WIN32
    // A folder's read-only attribute on Windows does not keep files from
    // being made in it: there the folder stays writable.
    cases.push_back({ "folder", "" });
#endif
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        test::MakePhoneBook(folder, 2);
        const std::string target = folder.Path() + c.path;
        std::filesystem::permissions(target,
            std::filesystem::perms::owner_write | std::filesystem::perms::group_write
                | std::filesystem::perms::others_write,
            std::filesystem::perm_options::remove);
        const std::string data = folder.Read("VQ.DB");
        auto table = PhoneBookTable::Open(folder.Path());
        EXPECT_TRUE(table->IsReadOnly());
        EXPECT_EQ(table->RecordCount(), 2);
        EXPECT_THROW(table->InsertRecord(0, { { 0, "X" } }), DatasetStateError);
        EXPECT_THROW(table->UpdateRecord(0, { { 0, "X" } }), DatasetStateError);
        EXPECT_THROW(table->DeleteRecord(0), DatasetStateError);
        EXPECT_EQ(folder.Read("VQ.DB"), data);
    }
}

TEST(PhoneBookTable, TwoProgramsKeepEachOthersRecords)
{
    TempFolder folder;
    test::MakePhoneBook(folder, 3);
    auto first = PhoneBookTable::Open(folder.Path());
    auto second = PhoneBookTable::Open(folder.Path());

    first->InsertRecord(0, { { 0, "From first" } });
    const std::uint64_t generation = second->Generation();
    second->InsertRecord(0, { { 0, "From second" } });
    EXPECT_GT(second->Generation(), generation + 1); // read again, then written
    ExpectTable(folder,
        { { PersonName(1), PersonNumber(1) }, { PersonName(2), PersonNumber(2) },
            { PersonName(3), PersonNumber(3) }, { "From first", "" }, { "From second", "" } });

    // The second changes a record the first changed meanwhile: refused,
    // and the second now holds the first's version.
    first->UpdateRecord(0, { { 1, "111" } });
    second->Reload();
    first->UpdateRecord(1, { { 1, "by first" } });
    if (const auto e = test::Thrown<TableError>(
            [&] {
                second->UpdateRecord(1, { { 1, "by second" } });
            },
            "overwrote the other program's change")) {
        EXPECT_NE(std::string(e->what()).find("changed or deleted by another user"), std::string::npos);
    }
    EXPECT_EQ(second->FieldText(1, 1), "by first");

    // Deleting a record the other program already deleted is no error.
    second->Reload();
    first->DeleteRecord(2);
    second->DeleteRecord(2);
    EXPECT_EQ(PhoneBookTable::Open(folder.Path())->RecordCount(), 4);
}

// Another program that writes the data file in place, as pxlib and Paradox
// do: the same file, the same size, perhaps within the same tick of the
// clock. The next change is made to the table as that program left it.
TEST(PhoneBookTable, AChangeWrittenInPlaceByAnotherProgramIsKept)
{
    TempFolder folder;
    test::MakePhoneBook(folder, 3);
    auto table = PhoneBookTable::Open(folder.Path());
    std::string data = folder.Read("VQ.DB");
    const std::size_t at = data.find(PersonName(2));
    ASSERT_NE(at, std::string::npos);
    data.replace(at + PhoneBookTable::CreatedNameLength, 7, "7777777");
    test::WriteFile(folder.File("VQ.DB"), data); // truncated and written again: the same file

    table->UpdateRecord(0, { { 1, "first" } });
    EXPECT_EQ(Entries(*table),
        (std::vector<Entry> {
            { PersonName(1), "first" }, { PersonName(2), "7777777" }, { PersonName(3), PersonNumber(3) } }));
    ExpectTable(folder,
        { { PersonName(1), "first" }, { PersonName(2), "7777777" }, { PersonName(3), PersonNumber(3) } });
}

TEST(PhoneBookTable, WriteWaitsForTheLockAndGivesUp)
{
    TempFolder folder;
    test::MakePhoneBook(folder, 1);
    auto table = PhoneBookTable::Open(folder.Path());
    const std::string data = folder.Read("VQ.DB");
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: another program's flock on the lock file";
#else
    const int fd = ::open(folder.File("VQ.tellaro.lock").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_THROW(table->InsertRecord(0, { { 0, "Blocked" } }), TableError);
    EXPECT_EQ(folder.Read("VQ.DB"), data);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    table->InsertRecord(0, { { 0, "Free" } });
    EXPECT_EQ(PhoneBookTable::Open(folder.Path())->RecordCount(), 2);
#endif
}

// A full disk: the child may write files of at most `limit` bytes (the
// write fails with EFBIG once SIGXFSZ is ignored). Its changes must fail
// and leave every file, and the table in memory, as they were.
struct FullDiskCase
{
    const char* what;
    bool customer; // the sample table (first rewrite keeps copies) or a new one
    long long limit; // bytes; negative: that much below the new data file's size
};

#ifndef _WIN32

// In a child limited to files of `limit` bytes: an insert, an update that
// moves a record and a delete, each of which must be refused (a TableError)
// and leave the records in memory as they were; with room (`refused` false),
// the insert is written.
void EditWithFileSizeLimit(const std::string& folder, long long limit, bool refused)
{
    const auto outcome = test::RunInChild([&] {
        auto table = PhoneBookTable::Open(folder);
        const std::vector<Entry> before = Entries(*table);
        const test::FileSizeLimit full(static_cast<std::uint64_t>(limit));
        const std::vector<std::function<void()>> edits = {
            [&] {
                table->InsertRecord(0, { { table->NameField(), "Zz new" }, { table->NumberField(), "1" } });
            },
            [&] {
                table->UpdateRecord(0, { { table->NameField(), "Zz moved" } });
            },
            [&] { table->DeleteRecord(0); },
        };
        if (!refused) {
            edits.front()();
            return;
        }
        for (const auto& edit : edits) {
            test::Thrown<TableError>(edit);
            EXPECT_EQ(Entries(*table), before) << "a refused change still changed the table in memory";
        }
    });
    EXPECT_EQ(outcome, test::ChildOutcome::Passed)
        << (refused ? "not refused as a table error" : "not written");
}

#endif

TEST(PhoneBookTable, WriteFailingHalfWayLeavesTheOldTable)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a full disk made by a file size limit (setrlimit) in a forked child";
#else
    const std::vector<FullDiskCase> cases = {
        { "new data file cannot start", false, 1024 },
        { "new data file ends short", false, -100 },
        { "copy of the original cannot be kept", true, 4096 },
    };
    for (const FullDiskCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        if (c.customer)
            test::MakeCustomerPhoneBook(folder);
        else
            test::MakePhoneBook(folder, 3000);
        const std::string data = folder.Read("VQ.DB"), index = folder.Read("VQ.PX");
        const long long limit = c.limit > 0 ? c.limit : static_cast<long long>(data.size()) + c.limit;
        EditWithFileSizeLimit(folder.Path(), limit, true);
        EXPECT_EQ(folder.Read("VQ.DB"), data);
        EXPECT_EQ(folder.Read("VQ.PX"), index);
        EXPECT_TRUE(test::FilesContaining(folder, ".tmp-").empty());
        EXPECT_FALSE(folder.Exists("VQ.DB.orig") && folder.Read("VQ.DB.orig") != data);
        // With room again the same change goes through.
        EditWithFileSizeLimit(folder.Path(), 1LL << 30, false);
    }
#endif
}

} // namespace
} // namespace tellaro::db

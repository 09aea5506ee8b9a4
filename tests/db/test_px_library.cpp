// pxlib is loaded the first time a table is written. When it cannot be (the
// library is not installed, or is not pxlib), a write that needs it fails
// with a message naming the library, before any file is touched, and reading
// goes on as before.

#include "db/PhoneBookTable.h"
#include "db/PhoneBookTestFiles.h"
#include "db/TableErrors.h"
#include "support/Throws.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tellaro::db {
namespace {

using test::TempFolder;
using ::testing::HasSubstr;
using ::testing::StartsWith;

#ifdef TELLARO_WITH_PXLIB

// Puts a library that cannot be loaded in the place of pxlib for its
// lifetime.
class UnloadableLibrary
{
public:
    explicit UnloadableLibrary(const std::string& fileName)
        : m_library(fileName)
        , m_previous(PxLibrary::ReplaceActiveForTesting(&m_library))
    { }
    ~UnloadableLibrary() { PxLibrary::ReplaceActiveForTesting(m_previous); }
    UnloadableLibrary(const UnloadableLibrary&) = delete;
    UnloadableLibrary& operator=(const UnloadableLibrary&) = delete;

private:
    PxLibrary m_library;
    const PxLibrary* m_previous;
};

#endif

std::map<std::string, std::string> FolderContents(const TempFolder& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        files[entry.path().filename().string()] = folder.Read(entry.path().filename().string());
    return files;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    return names;
}

// The same files with the same bytes (named, without printing the bytes).
void ExpectSameFiles(
    const std::map<std::string, std::string>& after, const std::map<std::string, std::string>& before)
{
    ASSERT_EQ(Names(after), Names(before));
    for (const auto& [name, bytes] : before)
        EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
}

#ifdef TELLARO_WITH_PXLIB

struct LibraryCase
{
    const char* name;
    const char* fileName;
    const char* reason; // part of the loader's message
};

std::ostream& operator<<(std::ostream& os, const LibraryCase& c)
{
    return os << c.name;
}

class MissingPxlib : public ::testing::TestWithParam<LibraryCase>
{
protected:
    std::string Message() const
    {
        return std::string("The Paradox library ") + GetParam().fileName + " cannot be loaded: ";
    }
};

// A keyed phone book needs pxlib for its index: the write fails, the files
// stay byte for byte, no temporary file is left, and the table in memory is
// unchanged. Both a phone book Tellaro made and one it did not (which would
// get copies of its originals before its first rewrite).
TEST_P(MissingPxlib, KeyedWriteFailsAndLeavesTheFiles)
{
    struct Book
    {
        const char* name;
        void (*make)(const TempFolder&);
    };
    const std::vector<Book> books = {
        { "made by Tellaro", [](const TempFolder& f) { test::MakePhoneBook(f, 40, 2); } },
        { "sample table", [](const TempFolder& f) { test::MakeCustomerPhoneBook(f); } },
    };
    for (const Book& book : books) {
        SCOPED_TRACE(book.name);
        TempFolder folder;
        book.make(folder);
        auto table = PhoneBookTable::Open(folder.Path());
        const int count = table->RecordCount();
        const std::string first = table->FieldText(0, table->NameField());
        const auto before = FolderContents(folder);

        UnloadableLibrary missing(GetParam().fileName);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (const auto e = test::Thrown<TableError>(
                    [&] {
                        table->InsertRecord(
                            0, { { table->NameField(), "Zoe" }, { table->NumberField(), "555" } });
                    },
                    "the insert was written")) {
                EXPECT_THAT(e->what(), StartsWith(Message()));
                EXPECT_THAT(e->what(), HasSubstr(GetParam().reason));
            }
        }
        EXPECT_THROW(table->DeleteRecord(0), TableError);
        EXPECT_THROW(table->UpdateRecord(0, { { table->NumberField(), "1" } }), TableError);

        ExpectSameFiles(FolderContents(folder), before);
        EXPECT_EQ(table->RecordCount(), count);
        EXPECT_EQ(table->FieldText(0, table->NameField()), first);
        // Reading does not need the library.
        auto again = PhoneBookTable::Open(folder.Path());
        EXPECT_EQ(again->RecordCount(), count);
        EXPECT_EQ(again->FieldText(0, again->NameField()), first);
    }
}

// A new phone book needs pxlib for its header: nothing is made.
TEST_P(MissingPxlib, CreateFailsAndMakesNoTable)
{
    TempFolder folder;
    UnloadableLibrary missing(GetParam().fileName);
    if (const auto e
        = test::Thrown<TableError>([&] { PhoneBookTable::Create(folder.Path()); }, "the table was made")) {
        EXPECT_THAT(e->what(), StartsWith(Message()));
    }
    EXPECT_FALSE(folder.Exists("VQ.DB"));
    EXPECT_FALSE(folder.Exists("VQ.PX"));
    EXPECT_TRUE(test::FilesContaining(folder, ".tmp-").empty());
}

// A table without key has no index to write: it is written without pxlib.
TEST_P(MissingPxlib, TableWithoutKeyIsWrittenWithoutIt)
{
    TempFolder folder;
    test::MakeContactsPhoneBook(folder);
    auto table = PhoneBookTable::Open(folder.Path());
    const int count = table->RecordCount();
    UnloadableLibrary missing(GetParam().fileName);
    const int at
        = table->InsertRecord(count, { { table->NameField(), "Zoe" }, { table->NumberField(), "555" } });
    auto again = PhoneBookTable::Open(folder.Path());
    ASSERT_EQ(again->RecordCount(), count + 1);
    EXPECT_EQ(again->FieldText(at, again->NameField()), "Zoe");
}

INSTANTIATE_TEST_SUITE_P(Libraries, MissingPxlib,
    ::testing::Values(
        LibraryCase { "NoSuchFile", "libtellaro-no-such-pxlib.so.0", "cannot open shared object file" },
        // A library that loads but is not pxlib: its first function is missing.
        LibraryCase { "NotPxlib", "libc.so.6", "PX_boot" }),
    [](const ::testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.name); });

#else

// A build without pxlib (Windows) has no index writer at all: every keyed
// write fails as when the library cannot be loaded, and reading and unkeyed
// writes go on.
const std::string NoIndexWriter = "this build of Tellaro has no writer for Paradox primary indexes";

TEST(WithoutPxlib, KeyedWriteFailsAndLeavesTheFiles)
{
    TempFolder folder;
    test::MakeCustomerPhoneBook(folder);
    auto table = PhoneBookTable::Open(folder.Path());
    const int count = table->RecordCount();
    const std::string first = table->FieldText(0, table->NameField());
    const auto before = FolderContents(folder);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const auto e = test::Thrown<TableError>(
                [&] {
                    table->InsertRecord(0, { { table->NameField(), "Zoe" }, { table->NumberField(), "555" } });
                },
                "the insert was written")) {
            EXPECT_EQ(std::string(e->what()), "Cannot write the primary index: " + NoIndexWriter);
        }
    }
    EXPECT_THROW(table->DeleteRecord(0), TableError);
    EXPECT_THROW(table->UpdateRecord(0, { { table->NumberField(), "1" } }), TableError);

    ExpectSameFiles(FolderContents(folder), before);
    EXPECT_EQ(table->RecordCount(), count);
    EXPECT_EQ(table->FieldText(0, table->NameField()), first);
    auto again = PhoneBookTable::Open(folder.Path());
    EXPECT_EQ(again->RecordCount(), count);
    EXPECT_EQ(again->FieldText(0, again->NameField()), first);
}

TEST(WithoutPxlib, CreateFailsAndMakesNoTable)
{
    TempFolder folder;
    if (const auto e
        = test::Thrown<TableError>([&] { PhoneBookTable::Create(folder.Path()); }, "the table was made")) {
        EXPECT_EQ(std::string(e->what()), "Cannot make a new table: " + NoIndexWriter);
    }
    EXPECT_FALSE(folder.Exists("VQ.DB"));
    EXPECT_FALSE(folder.Exists("VQ.PX"));
    EXPECT_TRUE(test::FilesContaining(folder, ".tmp-").empty());
}

TEST(WithoutPxlib, TableWithoutKeyIsWritten)
{
    TempFolder folder;
    test::MakeContactsPhoneBook(folder);
    auto table = PhoneBookTable::Open(folder.Path());
    const int count = table->RecordCount();
    const int at
        = table->InsertRecord(count, { { table->NameField(), "Zoe" }, { table->NumberField(), "555" } });
    auto again = PhoneBookTable::Open(folder.Path());
    ASSERT_EQ(again->RecordCount(), count + 1);
    EXPECT_EQ(again->FieldText(at, again->NameField()), "Zoe");
    EXPECT_TRUE(test::FilesContaining(folder, ".tmp-").empty());
}

#endif

} // namespace
} // namespace tellaro::db

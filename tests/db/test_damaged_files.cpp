// Damaged or foreign files give a clear error, never a hang or a crash: each
// is checked before pxlib is given it.

#include "db/ParadoxFormat.h"
#include "db/ParadoxTable.h"
#include "db/PhoneBookTable.h"
#include "db/PhoneBookTestFiles.h"
#include "db/TableErrors.h"
#include "support/ChildProcess.h"
#include "support/MemoryLimit.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tellaro::db {
namespace {

using namespace paradox;
using test::TempFolder;

// 100 entries: four 2K blocks of 31 records (65 bytes each).
class DamagedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::MakePhoneBook(m_folder, 100, 2);
        m_data = m_folder.Read("VQ.DB");
        m_index = m_folder.Read("VQ.PX");
        const Header h = CheckDataFile(m_data, "VQ.DB");
        ASSERT_EQ(h.chain.size(), 4u);
        m_blockAt = static_cast<std::size_t>(h.headerSize);
    }
    std::size_t BlockPos(int block) const { return m_blockAt + static_cast<std::size_t>(block - 1) * 2048; }

    TempFolder m_folder;
    std::string m_data;
    std::string m_index;
    std::size_t m_blockAt = 0;
};

struct DamageCase
{
    const char* what;
    std::function<void(std::string& data, std::string& index, std::size_t blockAt)> damage;
    const char* message; // a part of the error's text
};

TEST_F(DamagedFiles, EachDamageGivesItsReason)
{
    auto block = [](std::size_t blockAt, int n) { return blockAt + static_cast<std::size_t>(n - 1) * 2048; };
    const std::vector<DamageCase> cases = {
        { "empty data file", [](std::string& d, std::string&, std::size_t) { d.clear(); },
            "VQ.DB is damaged: the file is empty" },
        { "shorter than a header", [](std::string& d, std::string&, std::size_t) { d.resize(40); },
            "too short for a Paradox header" },
        { "truncated", [](std::string& d, std::string&, std::size_t) { d.resize(d.size() - 1000); },
            "cut off" },
        { "random bytes",
            [](std::string& d, std::string&, std::size_t) {
                std::mt19937 random(7);
                for (char& c : d)
                    c = static_cast<char>(random());
            },
            "VQ.DB is damaged" },
        { "looped block chain",
            [&](std::string& d, std::string&, std::size_t at) { Put16(d, block(at, 3), 2); }, "loop" },
        { "block pointing to itself",
            [&](std::string& d, std::string&, std::size_t at) { Put16(d, block(at, 1), 1); }, "loop" },
        { "wrong record size", [](std::string& d, std::string&, std::size_t) { Put16(d, OffRecordSize, 66); },
            "do not add up|not to the record size" },
        { "overlong field name",
            [](std::string& d, std::string&, std::size_t) {
                d = test::RenameFields(d, { { "Name", std::string(300, 'N') } });
            },
            "longer than 25 characters" },
        { "field name without end",
            [](std::string& d, std::string&, std::size_t) {
                // The header ends inside the first field's name.
                const std::size_t names = 0x78 + 4 + 4 + 8 + 261;
                Put16(d, OffHeaderSize, static_cast<std::uint16_t>(names + 3));
            },
            "runs past the header" },
        { "block outside the file",
            [](std::string& d, std::string&, std::size_t) { Put16(d, OffFirstBlock, 200); },
            "lies outside the file" },
        { "record count too high",
            [](std::string& d, std::string&, std::size_t) { Put32(d, OffNumRecords, 101); },
            "the header counts 101" },
        { "block count not valid",
            [&](std::string& d, std::string&, std::size_t at) { Put16(d, block(at, 2) + 4, 3); },
            "record count that is not valid" },
        { "chain broken backwards",
            [&](std::string& d, std::string&, std::size_t at) { Put16(d, block(at, 2) + 2, 3); },
            "does not point back" },
        { "unknown field type", [](std::string& d, std::string&, std::size_t) { d[0x78] = 0x30; },
            "unknown type" },
        { "block size zero", [](std::string& d, std::string&, std::size_t) { d[OffMaxTableSize] = 0; },
            "block size" },
        { "header longer than the file",
            [](std::string& d, std::string&, std::size_t) { Put16(d, OffHeaderSize, 0xF000); },
            "header size" },
        { "unknown version", [](std::string& d, std::string&, std::size_t) { d[OffFileVersion] = 40; },
            "version" },
        { "an index file named VQ.DB", [](std::string& d, std::string& i, std::size_t) { d = i; },
            "VQ.DB is not a Paradox table" },
        { "encrypted",
            [](std::string& d, std::string&, std::size_t) { Put32(d, OffEncryption2, 0x12345678); },
            "VQ.DB is encrypted" },
        { "unknown code page", [](std::string& d, std::string&, std::size_t) { Put16(d, OffCodePage, 9999); },
            "code page 9999" },
        { "no Name field",
            [](std::string& d, std::string&, std::size_t) {
                d = test::RenameFields(d, { { "Name", "Nom" } });
            },
            "no field named \"Name\"" },
        { "no Number field",
            [](std::string& d, std::string&, std::size_t) {
                d = test::RenameFields(d, { { "Number", "Num" } });
            },
            "no field named \"Number\"" },
        { "empty index", [](std::string&, std::string& i, std::size_t) { i.clear(); }, "VQ.PX is damaged" },
        { "index of another key",
            [](std::string&, std::string& i, std::size_t) { Put16(i, OffNumFields, 1); },
            "VQ.PX is damaged" },
        { "data file as index", [](std::string& d, std::string& i, std::size_t) { i = d; },
            "not a primary index" },
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string data = m_data, index = m_index;
        c.damage(data, index, m_blockAt);
        test::WriteFile(m_folder.File("VQ.DB"), data);
        test::WriteFile(m_folder.File("VQ.PX"), index);
        if (const auto e = test::Thrown<Error>([&] { PhoneBookTable::Open(m_folder.Path()); }, "opened")) {
            bool matched = false;
            std::string wanted = c.message;
            for (std::size_t start = 0;;) {
                const std::size_t bar = wanted.find('|', start);
                matched = matched
                    || std::string(e->what()).find(wanted.substr(start, bar - start)) != std::string::npos;
                if (bar == std::string::npos)
                    break;
                start = bar + 1;
            }
            EXPECT_TRUE(matched) << e->what();
        }
    }
}

TEST_F(DamagedFiles, MissingFileSaysSo)
{
    std::filesystem::remove(m_folder.File("VQ.DB"));
    if (const auto e = test::Thrown<FileError>([&] { PhoneBookTable::Open(m_folder.Path()); }, "opened")) {
        EXPECT_EQ(e->Code(), 2);
        EXPECT_NE(std::string(e->what()).find("VQ.DB"), std::string::npos);
    }
}

// Bytes changed at random anywhere in the header or the first block:
// every result either opens or throws a tellaro::Error.
TEST_F(DamagedFiles, RandomChangesNeverCrashOrHang)
{
    std::mt19937 random(20261215);
    const std::size_t span = m_blockAt + 2048;
    int opened = 0;
    for (int round = 0; round < 400; ++round) {
        std::string data = m_data;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k)
            data[random() % span] = static_cast<char>(random());
        test::WriteFile(m_folder.File("VQ.DB"), data);
        try {
            auto table = PhoneBookTable::Open(m_folder.Path());
            for (int r = 0; r < table->RecordCount(); ++r)
                for (int f = 0; f < table->FieldCount(); ++f)
                    table->FieldText(r, f);
            ++opened;
        } catch (const Error&) { }
    }
    // Most changes land in parts nothing checks (records, names): the
    // table still opens.
    EXPECT_GT(opened, 0);
}

#ifndef _WIN32

// Something other than a file under a table's name: refused at once with a
// clear message, never waited on (a pipe) nor read without end (a device).
// Each open runs in a child that a hang would end.
TEST_F(DamagedFiles, PipesAndDevicesAreRefusedWithoutWaiting)
{
    struct Case
    {
        const char* name;
        const char* file;
        std::function<void(const std::string&)> make;
    };
    const std::vector<Case> cases = {
        { "data file is a pipe", "VQ.DB",
            [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); } },
        { "index is a pipe", "VQ.PX", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); } },
        { "data file is a link to an endless device", "VQ.DB",
            [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); } },
        { "index is a link to an endless device", "VQ.PX",
            [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        test::MakePhoneBook(folder, 3);
        std::filesystem::remove(folder.File(c.file));
        c.make(folder.File(c.file));
        const auto outcome = test::RunInChild(
            [&] {
                if (const auto e = test::Thrown<TableError>([&] { PhoneBookTable::Open(folder.Path()); })) {
                    EXPECT_EQ(std::string(e->what()),
                        std::string(c.file) + " cannot be read: it is not a regular file");
                }
            },
            { .timeoutSeconds = 10 });
        EXPECT_EQ(outcome, test::ChildOutcome::Passed);
    }
}

// Reading costs what the header declares, whatever the file's size: a table
// that ends in a sparse gigabyte opens in a process that may not map a
// fraction of it, and a table of the smallest records costs about its bytes
// (records are not held one allocation each).
TEST(TableMemory, ReadingCostsNoMoreThanTheTablesBytes)
{
    if (!test::MemoryLimitWorks)
        GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
    constexpr std::uint64_t Limit = 192ull << 20;

    TempFolder sparse;
    test::MakePhoneBook(sparse, 1000);
    std::filesystem::resize_file(sparse.File("VQ.DB"), 1ull << 30);

    // 8 MB of 1-byte records: 8 million of them.
    TempFolder tiny;
    ParadoxTable table = ParadoxTable::NewAlphaTable({ { "Name", 1 } }, 0, "T.DB");
    const std::size_t count = 8u << 20;
    table.Records().AppendBytes(std::string(count, 'a'));
    tiny.Write("T.DB", table.DataFileBytes());

    const auto outcome = test::RunInChild([&] {
        const test::MemoryLimit limit(Limit);
        auto book = PhoneBookTable::Open(sparse.Path());
        EXPECT_EQ(book->RecordCount(), 1000);
        EXPECT_EQ(book->FieldText(999, 0), "Person 0001000");
        const ParadoxTable read = ParadoxTable::Load(tiny.File("T.DB"), "", "T.DB", "");
        EXPECT_EQ(read.Records().size(), count);
    });
    EXPECT_EQ(outcome, test::ChildOutcome::Passed);
}

#endif

} // namespace
} // namespace tellaro::db

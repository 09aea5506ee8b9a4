// Tellaro's own writer of the primary index (.PX) and of a new table's
// header, held to pxlib's reader, to Tellaro's reader and to the indexes
// Paradox itself wrote for the sample tables: indexes of every depth, tables
// of every block size from none to 200,000 entries, and every sample table
// written again.

#include "db/ParadoxFormat.h"
#include "db/ParadoxTable.h"
#include "db/ParadoxWriter.h"
#include "db/PhoneBookFiles.h"
#include "db/PhoneBookTable.h"
#include "db/PhoneBookTestFiles.h"
#include "db/TableErrors.h"
#include "support/Throws.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tellaro::db {
namespace {

using namespace paradox;
using test::TempFolder;
using ::testing::HasSubstr;

// ---------------------------------------------------------------------------
// The index on its own, from data blocks made up here.

// The header of a table keyed on alpha fields of keyBytes in all (at most
// 255 each), with one more field after the key.
struct KeyedHeader
{
    KeyedHeader(int keyBytes, int blockKilobytes)
    {
        std::vector<FieldDesc> fields;
        for (int left = keyBytes; left > 0; left -= 255)
            fields.push_back({ TypeAlpha, std::min(left, 255), "Key" + std::to_string(fields.size() + 1) });
        const int keyFields = static_cast<int>(fields.size());
        fields.push_back({ TypeAlpha, 10, "Rest" });
        bytes = NewDataFileHeader(fields, keyFields, "T.DB", blockKilobytes, 1252);
        header = CheckDataFile(bytes, "T.DB");
        keys.assign(header.fields.begin(), header.fields.begin() + keyFields);
    }
    std::string bytes;
    Header header;
    std::vector<FieldDesc> keys;
};

// count data blocks, numbered from 1, with keys in order.
std::vector<IndexLeaf> Blocks(int count, int keyBytes, int recordsEach)
{
    std::vector<IndexLeaf> blocks;
    for (int b = 1; b <= count; ++b) {
        char key[16];
        std::snprintf(key, sizeof key, "%07d", b);
        blocks.push_back({ std::string(key)
                               .substr(0, static_cast<std::size_t>(keyBytes))
                               .append(static_cast<std::size_t>(std::max(0, keyBytes - 7)), '\0'),
            b, recordsEach });
    }
    return blocks;
}

struct TreeCase
{
    const char* name;
    int blockKilobytes;
    int keyBytes; // an index entry is 6 bytes more
    int blocks; // data blocks
    int recordsEach;
    int levels;
    int indexBlocks;
    int indexKilobytes = 0; // 0: the data blocks' size, at most 2K
};

std::ostream& operator<<(std::ostream& os, const TreeCase& c)
{
    return os << c.name;
}

class IndexTree : public ::testing::TestWithParam<TreeCase>
{
};

// The index lists every data block, in order, for both readers; its levels
// and blocks are as few as the entries need, the root is block 1, and every
// block is in one chain.
TEST_P(IndexTree, ListsEveryBlockInBothReaders)
{
    const TreeCase& c = GetParam();
    const KeyedHeader table(c.keyBytes, c.blockKilobytes);
    const std::vector<IndexLeaf> blocks = Blocks(c.blocks, c.keyBytes, c.recordsEach);
    const std::string index = PrimaryIndexFile(table.header, table.bytes, blocks);

    const Header h = CheckIndexFile(index, "T.PX", table.keys);
    EXPECT_EQ(index[OffIndexLevels], c.levels);
    EXPECT_EQ(h.fileBlocks, c.indexBlocks);
    EXPECT_EQ(Get16(index, OffUsedBlocks), c.indexBlocks);
    EXPECT_EQ(h.blockSize, (c.indexKilobytes > 0 ? c.indexKilobytes : std::min(c.blockKilobytes, 2)) * 1024);
    EXPECT_EQ(index.size(), 0x800u + static_cast<std::size_t>(c.indexBlocks) * h.blockSize);
    EXPECT_EQ(Get16(index, OffIndexRoot), c.indexBlocks > 0 ? 1 : 0);
    EXPECT_EQ(h.firstBlock, c.indexBlocks > 0 ? 1 : 0);
    EXPECT_EQ(h.lastBlock, c.indexBlocks);
    // One chain through all blocks, in file order; the header counts the
    // entries of every level.
    long long entries = 0;
    for (int b = 1; b <= c.indexBlocks; ++b) {
        const std::size_t pos = 0x800 + static_cast<std::size_t>(b - 1) * h.blockSize;
        EXPECT_EQ(Get16(index, pos), b < c.indexBlocks ? b + 1 : 0) << "block " << b;
        EXPECT_EQ(Get16(index, pos + 2), b - 1) << "block " << b;
        entries += static_cast<std::int16_t>(Get16(index, pos + 4)) / h.recordSize + 1;
    }
    EXPECT_EQ(h.numRecords, static_cast<std::uint32_t>(entries));

    EXPECT_EQ(test::FirstDifference(ReadIndexLeaves(index, h, "T.PX"), blocks), "");
#ifdef TELLARO_WITH_PXLIB
    TempFolder folder;
    folder.Write("T.PX", index);
    test::PxlibFile pxlib(folder.File("T.PX"));
    const test::PxlibFile::IndexTree tree = pxlib.ReadIndex();
    EXPECT_EQ(tree.problem, "");
    EXPECT_EQ(tree.levels, c.levels);
    EXPECT_EQ(test::FirstDifference(tree.leaves, blocks), "");
#endif
}

// A 1K block holds 14 entries of a 65-byte key (71 bytes each), 101 of a
// 4-byte key; a 2K block 28 of a 65-byte key. Counts above 65535 (101 blocks of 1000 records under one
// entry) are kept at 65535: the file has 16 bits for them.
INSTANTIATE_TEST_SUITE_P(Depths, IndexTree,
    ::testing::Values(TreeCase { "NoBlocks", 2, 65, 0, 0, 0, 0 }, TreeCase { "OneBlock", 2, 65, 1, 31, 1, 1 },
        TreeCase { "OneFullIndexBlock", 1, 65, 14, 15, 1, 1 }, TreeCase { "TwoLevels", 1, 65, 15, 15, 2, 3 },
        TreeCase { "TwoFullLevels", 1, 65, 14 * 14, 15, 2, 15 },
        TreeCase { "ThreeLevels", 1, 65, 14 * 14 + 1, 15, 3, 1 + 2 + 15 },
        TreeCase { "FourLevels", 1, 65, 14 * 14 * 14 + 1, 15, 4, 1 + 2 + 15 + 197 },
        TreeCase { "LargeDataBlocksGet2KIndexBlocks", 16, 65, 29, 251, 2, 3 },
        TreeCase { "AKeyTooLongFor2KGetsTheDataBlocksSize", 4, 1020, 4, 3, 2, 3, 4 },
        TreeCase { "CountsAbove16Bits", 1, 4, 202, 1000, 2, 3 },
        TreeCase { "TheLongestKeyThatLeavesTwoEntriesABlock", 1, 503, 7, 1, 3, 1 + 2 + 4 }),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

TEST(IndexTreeLimits, AKeyTooLongForTwoEntriesABlockIsRefused)
{
    const KeyedHeader table(504, 1); // 510-byte entries: one fits a 1K block
    EXPECT_NO_THROW(PrimaryIndexFile(table.header, table.bytes, Blocks(1, 504, 1)));
    if (const auto e = test::Thrown<TableError>(
            [&] { PrimaryIndexFile(table.header, table.bytes, Blocks(2, 504, 1)); }, "indexed two blocks")) {
        EXPECT_THAT(e->what(), HasSubstr("key of 504 bytes is too long for index blocks of 1K"));
    }
}

// ---------------------------------------------------------------------------
// Phone books of every block size, from none to 200,000 entries.

std::string PersonRecord(int i)
{
    char name[32], number[32];
    std::snprintf(name, sizeof name, "Person %07d", i);
    std::snprintf(number, sizeof number, "%07d", i);
    std::string record(PhoneBookTable::CreatedNameLength + PhoneBookTable::CreatedNumberLength, '\0');
    record.replace(0, std::string(name).size(), name);
    record.replace(PhoneBookTable::CreatedNameLength, std::string(number).size(), number);
    return record;
}

class EveryBlockSize : public ::testing::TestWithParam<int>
{
};

// For each size: no entry, one, a full data block and one more, a full
// index block of data blocks and one more (a second level), the first
// table of three levels where it is below 200,000, and 200,000. Every table
// is read back by pxlib and by Tellaro's reader record for record, and its
// index lists every data block.
TEST_P(EveryBlockSize, TablesFromNoneTo200000EntriesReadBackInBothReaders)
{
    const int kilobytes = GetParam();
    const int recordSize = PhoneBookTable::CreatedNameLength + PhoneBookTable::CreatedNumberLength;
    const int perDataBlock = (kilobytes * 1024 - 6) / recordSize;
    const int perIndexBlock
        = (std::min(kilobytes, 2) * 1024 - 6) / (recordSize + 6); // index blocks: at most 2K
    std::vector<std::pair<int, int>> sizes
        = { { 0, 0 }, { 1, 1 }, { perDataBlock, 1 }, { perDataBlock + 1, 1 } };
    const long long second = static_cast<long long>(perDataBlock) * perIndexBlock + 1;
    const long long third = (second - 1) * perIndexBlock + 1;
    if (second < 200000)
        sizes.insert(sizes.end(), { { static_cast<int>(second - 1), 1 }, { static_cast<int>(second), 2 } });
    if (third < 200000)
        sizes.push_back({ static_cast<int>(third), 3 });
    sizes.push_back({ 200000, 0 }); // levels: whatever 200,000 entries need

    for (const auto& [entries, levels] : sizes) {
        SCOPED_TRACE(std::to_string(entries) + " entries, " + std::to_string(kilobytes) + "K blocks");
        TempFolder folder;
        test::MakePhoneBook(folder, entries, kilobytes);
        if (entries == 0) { // written empty with this block size
            auto table = PhoneBookTable::Open(folder.Path());
            table->DeleteRecord(table->InsertRecord(0, { { 0, "Gone" } }));
        }
        const int found = test::ExpectIndexOfData(folder.File("VQ.DB"), folder.File("VQ.PX"));
        if (levels > 0 || entries == 0) {
            EXPECT_EQ(found, levels);
        }
        const ParadoxTable own
            = ParadoxTable::Load(folder.File("VQ.DB"), folder.File("VQ.PX"), "VQ.DB", "VQ.PX");
        EXPECT_EQ(own.BlockSize(), kilobytes * 1024);
        std::vector<std::string> expected;
        for (int i = 1; i <= entries; ++i)
            expected.push_back(PersonRecord(i));
        EXPECT_EQ(test::FirstDifference(own.Records().ToStrings(), expected), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Kilobytes, EveryBlockSize, ::testing::Values(1, 2, 3, 4, 8, 16, 32),
    [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "K"; });

// ---------------------------------------------------------------------------
// The sample tables.

struct SampleIndexCase
{
    const char* sample; // without extension
};

// The indexes Paradox wrote for the sample tables (one level each) are the
// ones Tellaro writes for the same data blocks, entry for entry and in every
// header field whose meaning is known.
TEST(SampleIndexes, AreWhatParadoxWroteForTheSameBlocks)
{
    for (const char* sample : { "AREA-PDX/AREACODE", "CUSTOMER", "ORDERS", "SERVER" }) {
        SCOPED_TRACE(sample);
        const std::string data = test::ReadFile(test::SamplePath(std::string(sample) + ".DB"));
        const std::string theirs = test::ReadFile(test::SamplePath(std::string(sample) + ".PX"));
        const Header h = CheckDataFile(data, "T.DB");
        const std::vector<std::string> records = ReadRecords(data, h, "T.DB").ToStrings();
        std::size_t keyBytes = 0;
        for (int i = 0; i < h.keyFields; ++i)
            keyBytes += static_cast<std::size_t>(h.fields[static_cast<std::size_t>(i)].size);
        std::vector<IndexLeaf> blocks;
        std::size_t first = 0;
        for (const Block& b : h.chain) {
            blocks.push_back({ records[first].substr(0, keyBytes), b.number, b.records });
            first += static_cast<std::size_t>(b.records);
        }
        const std::string ours = PrimaryIndexFile(h, data, blocks);

        for (const std::size_t at :
            { OffRecordSize, OffHeaderSize, OffNumRecords, OffUsedBlocks, OffFileBlocks, OffFirstBlock,
                OffLastBlock, OffIndexRoot, OffNumFields, OffKeyFields, OffRealHeaderSize })
            EXPECT_EQ(Get16(ours, at), Get16(theirs, at)) << "header offset " << at;
        for (const std::size_t at :
            { OffFileType, OffMaxTableSize, OffIndexLevels, OffFileVersion, OffSortOrder, OffAutoInc })
            EXPECT_EQ(ours[at], theirs[at]) << "header offset " << at;
        const std::size_t fieldList = 2 * static_cast<std::size_t>(h.keyFields);
        EXPECT_EQ(ours.substr(0x58, fieldList), theirs.substr(0x58, fieldList)) << "the key fields";
        // The block: its chain words, its count and its entries.
        const std::size_t used = 6 + blocks.size() * (keyBytes + 6);
        EXPECT_EQ(ours.substr(0x800, used), theirs.substr(0x800, used)) << "the index block";
    }
}

// Every sample table, keyed or not, written again from what Tellaro read:
// both readers read the same records back, and the index lists the blocks.
TEST(SampleTables, WrittenAgainReadBackRecordForRecord)
{
    for (const char* sample :
        { "AREA-PDX/AREACODE", "CONTACTS", "CUSTOMER", "ORDERS", "PCLDATA/LPI", "SERVER" }) {
        SCOPED_TRACE(sample);
        const ParadoxTable table
            = ParadoxTable::Load(test::SamplePath(std::string(sample) + ".DB"), "", "T.DB", "T.PX");
        TempFolder folder;
        folder.Write("T.DB", table.DataFileBytes());
#ifdef TELLARO_WITH_PXLIB
        EXPECT_EQ(
            test::FirstDifference(test::PxlibRecords(folder.File("T.DB")), table.Records().ToStrings()), "");
#endif
        EXPECT_EQ(test::FirstDifference(
                      ParadoxTable::Load(folder.File("T.DB"), "", "T.DB", "T.PX").Records().ToStrings(),
                      table.Records().ToStrings()),
            "");
        if (table.IsKeyed()) {
            folder.Write("T.PX", table.IndexFileBytes());
            test::ExpectIndexOfData(folder.File("T.DB"), folder.File("T.PX"));
        }
    }
}

// ---------------------------------------------------------------------------
// A new table's header.

#ifdef TELLARO_WITH_PXLIB

// pxlib reads the header Tellaro makes for a new phone book: the fields with
// their names, types and sizes, the key, the code page and the table name.
TEST(NewTableHeader, ReadsInPxlib)
{
    TempFolder folder;
    PhoneBookTable::Create(folder.Path());
    test::PxlibFile pxlib(folder.File("VQ.DB"));
    ASSERT_TRUE(pxlib.IsOpen());
    const pxhead_t* h = pxlib.Doc()->px_head;
    EXPECT_EQ(h->px_filetype, pxfFileTypIndexDB);
    EXPECT_EQ(h->px_fileversion, 70);
    EXPECT_EQ(h->px_numfields, 2);
    EXPECT_EQ(h->px_primarykeyfields, 2);
    EXPECT_EQ(h->px_recordsize, 65);
    EXPECT_EQ(h->px_doscodepage, 1252);
    EXPECT_EQ(h->px_maxtablesize, 16);
    EXPECT_EQ(h->px_encryption, 0);
    EXPECT_STREQ(h->px_tablename, "VQ.DB");
    ASSERT_NE(h->px_fields, nullptr);
    EXPECT_STREQ(h->px_fields[0].px_fname, "Name");
    EXPECT_EQ(h->px_fields[0].px_ftype, pxfAlpha);
    EXPECT_EQ(h->px_fields[0].px_flen, 40);
    EXPECT_STREQ(h->px_fields[1].px_fname, "Number");
    EXPECT_EQ(h->px_fields[1].px_flen, 25);
    EXPECT_EQ(PX_get_num_records(pxlib.Doc()), 0);

    test::PxlibFile index(folder.File("VQ.PX"));
    ASSERT_TRUE(index.IsOpen());
    EXPECT_EQ(index.Doc()->px_head->px_filetype, pxfFileTypPrimIndex);
    EXPECT_EQ(index.Doc()->px_head->px_numfields, 2);
    EXPECT_STREQ(index.Doc()->px_head->px_tablename, "VQ.PX");
}

#endif

TEST(NewTableHeader, NamesThatDoNotFitAreRefused)
{
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        { "a field name longer than 25 characters",
            [] {
                NewDataFileHeader({ { TypeAlpha, 10, std::string(26, 'F') } }, 1, "T.DB", 16, 1252);
            } },
        { "an empty field name",
            [] {
                NewDataFileHeader({ { TypeAlpha, 10, "" } }, 1, "T.DB", 16, 1252);
            } },
        { "a table name longer than its place",
            [] {
                NewDataFileHeader({ { TypeAlpha, 10, "Name" } }, 1, std::string(262, 'T'), 16, 1252);
            } },
        { "more key fields than fields",
            [] {
                NewDataFileHeader({ { TypeAlpha, 10, "Name" } }, 2, "T.DB", 16, 1252);
            } },
        { "a record larger than a block",
            [] {
                NewDataFileHeader({ { TypeAlpha, 255, "A" }, { TypeAlpha, 255, "B" }, { TypeAlpha, 255, "C" },
                                      { TypeAlpha, 255, "D" }, { TypeAlpha, 255, "E" } },
                    1, "T.DB", 1, 1252);
            } },
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        if (const auto e = test::Thrown<TableError>(make, "made the header")) {
            EXPECT_THAT(e->what(), ::testing::StartsWith("Cannot make a new table: "));
        }
    }
}

} // namespace
} // namespace tellaro::db

// Tellaro reads a table's records itself, from the bytes it has checked.
// These cases hold the reader to what pxlib's
// PX_get_record gives for the same file, byte for byte and in the same order:
// the sample tables, the fuzz seeds, and tables made here block by block
// (chains out of file order, blocks with free space, blocks outside the
// chain).

#include "db/ParadoxFormat.h"
#include "db/ParadoxTable.h"
#include "db/PhoneBookTable.h"
#include "db/PhoneBookTestFiles.h"
#include "db/TableErrors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tellaro::db {
namespace {

using test::TempFolder;
namespace fs = std::filesystem;

// The records the reader gives for a data file, after the checks Load makes.
std::vector<std::string> OwnRecords(const std::string& path)
{
    const std::string bytes = test::ReadFile(path);
    const paradox::Header header = paradox::CheckDataFile(bytes, "T.DB");
    return paradox::ReadRecords(bytes, header, "T.DB").ToStrings();
}

// ---------------------------------------------------------------------------
// Files from outside: the sample tables and the fuzz seeds.

struct OutsideFile
{
    std::string name; // for the test's name
    std::string dataBytes; // the data file
};

std::ostream& operator<<(std::ostream& os, const OutsideFile& f)
{
    return os << f.name;
}

std::vector<OutsideFile> SampleTables()
{
    std::vector<OutsideFile> files;
    const fs::path root = test::SampleRoot();
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".DB" || ext == ".db"))
            files.push_back(
                { fs::relative(entry.path(), root).string(), test::ReadFile(entry.path().string()) });
    }
    return files;
}

// A fuzz seed is the data file, then optionally "\n--VQ.PX--\n" and more.
std::vector<OutsideFile> FuzzSeeds()
{
    std::vector<OutsideFile> files;
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator(std::string(TELLARO_SOURCE_DIR) + "/fuzz/corpus", ec)) {
        if (!dir.is_directory() || dir.path().filename().string().rfind("paradox", 0) != 0)
            continue;
        for (const auto& entry : fs::directory_iterator(dir.path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name.find('.') != std::string::npos)
                continue; // README.md, LICENSE...
            std::string bytes = test::ReadFile(entry.path().string());
            const std::size_t mark = bytes.find("\n--VQ.PX--\n");
            if (mark != std::string::npos)
                bytes.resize(mark);
            files.push_back({ dir.path().filename().string() + "/" + name, bytes });
        }
    }
    return files;
}

class OutsideTable : public ::testing::TestWithParam<OutsideFile>
{
};

TEST_P(OutsideTable, ReadsTheRecordsPxlibReads)
{
    const OutsideFile& file = GetParam();
    // pxlib is given only what the checks accept: it loops for ever on a
    // looped block chain.
    try {
        paradox::CheckDataFile(file.dataBytes, "T.DB");
    } catch (const TableError& e) {
        GTEST_SKIP() << "refused before any reading: " << e.what();
    }
    TempFolder folder;
    folder.Write("T.DB", file.dataBytes);
    const std::vector<std::string> own = OwnRecords(folder.File("T.DB"));
#ifdef TELLARO_WITH_PXLIB
    const std::vector<std::string> pxlib = test::PxlibRecords(folder.File("T.DB"));
    ASSERT_EQ(own.size(), pxlib.size());
    for (std::size_t i = 0; i < own.size(); ++i)
        ASSERT_EQ(own[i], pxlib[i]) << "record " << i;
    EXPECT_EQ(ParadoxTable::Load(folder.File("T.DB"), "", "T.DB", "").Records().ToStrings(), pxlib);
#else
    // Without pxlib to compare with, the table layer reads what the reader reads.
    EXPECT_EQ(ParadoxTable::Load(folder.File("T.DB"), "", "T.DB", "").Records().ToStrings(), own);
#endif
}

std::string CaseName(const ::testing::TestParamInfo<OutsideFile>& info)
{
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Samples, OutsideTable, ::testing::ValuesIn(SampleTables()), CaseName);
INSTANTIATE_TEST_SUITE_P(FuzzSeeds, OutsideTable, ::testing::ValuesIn(FuzzSeeds()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OutsideTable);

// ---------------------------------------------------------------------------
// Tables made here, block by block.

struct ChainBlock
{
    int number; // 1-based block in the file
    int records;
};

// A data file with the header of a new phone book (65-byte records) and
// blockKilobytes blocks: fileBlocks blocks, linked in the order of chain.
// Every byte not in a record of the chain is filler, so a record read from
// the wrong place shows.
class MadeTable
{
public:
    MadeTable(int blockKilobytes, int fileBlocks, const std::vector<ChainBlock>& chain)
    {
        TempFolder made;
        PhoneBookTable::Create(made.Path());
        std::string header = made.Read("VQ.DB");
        using namespace paradox;
        header.resize(Get16(header, OffHeaderSize));
        const int recordSize = Get16(header, OffRecordSize);
        const std::size_t blockSize = static_cast<std::size_t>(blockKilobytes) * 1024;
        header[OffMaxTableSize] = static_cast<char>(blockKilobytes);

        std::string body(static_cast<std::size_t>(fileBlocks) * blockSize, '\0');
        for (std::size_t i = 0; i < body.size(); ++i)
            body[i] = static_cast<char>(0xE0 + (i / blockSize) % 16);
        for (std::size_t c = 0; c < chain.size(); ++c) {
            const std::size_t pos = static_cast<std::size_t>(chain[c].number - 1) * blockSize;
            Put16(body, pos, static_cast<std::uint16_t>(c + 1 < chain.size() ? chain[c + 1].number : 0));
            Put16(body, pos + 2, static_cast<std::uint16_t>(c > 0 ? chain[c - 1].number : 0));
            Put16(body, pos + 4, static_cast<std::uint16_t>((chain[c].records - 1) * recordSize));
            for (int r = 0; r < chain[c].records; ++r) {
                char text[64];
                std::snprintf(
                    text, sizeof text, "Person %05zu in block %d", m_records.size() + 1, chain[c].number);
                std::string record(static_cast<std::size_t>(recordSize), '\0');
                record.replace(0, std::string(text).size(), text);
                record.replace(40, 7, std::to_string(1000000 + m_records.size()));
                body.replace(
                    pos + BlockHeaderSize + static_cast<std::size_t>(r * recordSize), record.size(), record);
                m_records.push_back(record);
            }
        }
        Put32(header, OffNumRecords, static_cast<std::uint32_t>(m_records.size()));
        Put16(header, OffUsedBlocks, static_cast<std::uint16_t>(chain.size()));
        Put16(header, OffFileBlocks, static_cast<std::uint16_t>(fileBlocks));
        Put16(header, OffFirstBlock, static_cast<std::uint16_t>(chain.empty() ? 0 : chain.front().number));
        Put16(header, OffLastBlock, static_cast<std::uint16_t>(chain.empty() ? 0 : chain.back().number));
        m_folder.Write("T.DB", header + body);
    }

    std::string Path() const { return m_folder.File("T.DB"); }
    // The records of the chain, in chain order.
    const std::vector<std::string>& Records() const { return m_records; }

private:
    TempFolder m_folder;
    std::vector<std::string> m_records;
};

struct MadeCase
{
    const char* name;
    int blockKilobytes;
    int fileBlocks;
    std::vector<ChainBlock> chain;
};

std::ostream& operator<<(std::ostream& os, const MadeCase& c)
{
    return os << c.name;
}

class MadeTables : public ::testing::TestWithParam<MadeCase>
{
};

TEST_P(MadeTables, ReadsTheRecordsPxlibReads)
{
    const MadeCase& c = GetParam();
    const MadeTable table(c.blockKilobytes, c.fileBlocks, c.chain);
    const std::vector<std::string> own = OwnRecords(table.Path());
    EXPECT_EQ(own, table.Records());
#ifdef TELLARO_WITH_PXLIB
    EXPECT_EQ(own, test::PxlibRecords(table.Path()));
#endif
    EXPECT_EQ(ParadoxTable::Load(table.Path(), "", "T.DB", "").Records().ToStrings(), own);
}

// Written again, as Tellaro writes a table (full blocks in key order and
// their index), and changed through the phone book: both readers read the
// same records back, and the index lists every data block.
TEST_P(MadeTables, WrittenAgainReadBackInBothReaders)
{
    const MadeCase& c = GetParam();
    const MadeTable table(c.blockKilobytes, c.fileBlocks, c.chain);
    const ParadoxTable loaded = ParadoxTable::Load(table.Path(), "", "T.DB", "");
    TempFolder folder;
    folder.Write("VQ.DB", loaded.DataFileBytes());
    folder.Write("VQ.PX", loaded.IndexFileBytes());
#ifdef TELLARO_WITH_PXLIB
    EXPECT_EQ(test::PxlibRecords(folder.File("VQ.DB")), table.Records());
#endif
    EXPECT_EQ(ParadoxTable::Load(folder.File("VQ.DB"), folder.File("VQ.PX"), "VQ.DB", "VQ.PX")
                  .Records()
                  .ToStrings(),
        table.Records());
    test::ExpectIndexOfData(folder.File("VQ.DB"), folder.File("VQ.PX"));

    // The made file itself as the phone book, with one entry added.
    folder.Write("VQ.DB", test::ReadFile(table.Path()));
    auto book = PhoneBookTable::Open(folder.Path());
    const int at = book->InsertRecord(0, { { 0, "Person 00000 new" }, { 1, "1" } });
    EXPECT_EQ(at, 0);
    std::vector<std::string> expected = table.Records();
    std::string added(65, '\0');
    added.replace(0, 16, "Person 00000 new");
    added[40] = '1';
    expected.insert(expected.begin(), added);
#ifdef TELLARO_WITH_PXLIB
    EXPECT_EQ(test::PxlibRecords(folder.File("VQ.DB")), expected);
#endif
    EXPECT_EQ(ParadoxTable::Load(folder.File("VQ.DB"), "", "VQ.DB", "").Records().ToStrings(), expected);
    test::ExpectIndexOfData(folder.File("VQ.DB"), folder.File("VQ.PX"));
}

// A 1K block holds 15 records of 65 bytes, a 2K block 31, a 16K block 251.
INSTANTIATE_TEST_SUITE_P(Blocks, MadeTables,
    ::testing::Values(MadeCase { "NoRecordsNoBlock", 1, 0, {} },
        MadeCase { "NoRecordsOneFreeBlock", 1, 1, {} }, MadeCase { "OneRecord", 16, 1, { { 1, 1 } } },
        MadeCase { "OneFullBlock", 1, 1, { { 1, 15 } } },
        MadeCase { "FullBlocksInFileOrder", 1, 3, { { 1, 15 }, { 2, 15 }, { 3, 15 } } },
        MadeCase { "BlocksWithFreeSpace", 1, 4, { { 1, 3 }, { 2, 15 }, { 3, 1 }, { 4, 7 } } },
        MadeCase { "ChainOutOfFileOrder", 1, 4, { { 3, 4 }, { 1, 15 }, { 4, 2 }, { 2, 9 } } },
        MadeCase { "FreeBlocksOutsideTheChain", 1, 6, { { 2, 3 }, { 5, 15 }, { 4, 6 } } },
        MadeCase { "EmptyBlockAtTheEndOfTheChain", 1, 3, { { 1, 5 }, { 2, 15 }, { 3, 0 } } },
        MadeCase { "ManyBlocks2K", 2, 40,
            [] {
                std::vector<ChainBlock> chain;
                for (int b = 40; b >= 1; --b)
                    chain.push_back({ b, b % 3 == 0 ? 31 : b % 31 + 1 });
                return chain;
            }() },
        MadeCase { "ManyRecords16K", 16, 8,
            { { 1, 251 }, { 2, 251 }, { 3, 251 }, { 4, 251 }, { 5, 251 }, { 6, 251 }, { 7, 251 },
                { 8, 40 } } }),
    [](const ::testing::TestParamInfo<MadeCase>& info) { return std::string(info.param.name); });

// A block in the chain that holds no records adds none. pxlib counts such a
// block by its unsigned size field (hundreds of records) and hands back its
// stale bytes in place of the records after it; the reader gives the records
// the table holds: those pxlib reads once the empty block is out of the chain.
TEST(EmptyBlocks, InsideTheChainAddNoRecords)
{
    struct Case
    {
        const char* name;
        std::vector<ChainBlock> withEmpty;
        std::vector<ChainBlock> without;
    };
    const std::vector<Case> cases = {
        { "first", { { 1, 0 }, { 2, 5 }, { 3, 15 } }, { { 2, 5 }, { 3, 15 } } },
        { "middle", { { 1, 5 }, { 2, 0 }, { 3, 15 } }, { { 1, 5 }, { 3, 15 } } },
        { "two", { { 3, 2 }, { 1, 0 }, { 4, 0 }, { 2, 15 } }, { { 3, 2 }, { 2, 15 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MadeTable withEmpty(1, 4, c.withEmpty);
        const MadeTable without(1, 4, c.without);
        ASSERT_EQ(withEmpty.Records(), without.Records());
        EXPECT_EQ(OwnRecords(withEmpty.Path()), without.Records());
#ifdef TELLARO_WITH_PXLIB
        EXPECT_EQ(test::PxlibRecords(without.Path()), without.Records());
#endif
    }
}

} // namespace
} // namespace tellaro::db

#pragma once

#include "db/ParadoxFormat.h"
#include "db/PhoneBookTable.h"
#include "support/TempFolder.h"

// pxlib, the reference reader the written files are held to, has no Windows
// package: a Windows build checks them with Tellaro's own reader alone.
#ifdef TELLARO_WITH_PXLIB
#include "db/PxlibReader.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

// Helpers the phone-book tests share: the sample tables, phone books made on
// the fly, and looks at the files that do not go through the table layer.
namespace tellaro::test {

// The sample Paradox tables kept with the tests, in tests/data/paradox/ (its
// SOURCES.md says where they come from, its LICENSE file their licence).
// A sample that is not there fails the test that asks for it, with its path:
// a checkout without them must not pass having checked nothing.
inline std::string SampleRoot(std::source_location where = std::source_location::current())
{
    const std::string root = std::string(TELLARO_SOURCE_DIR) + "/tests/data/paradox/";
    if (!std::filesystem::is_directory(root))
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "the sample tables are not there: " << root;
    return root;
}

inline std::string SampleFolder()
{
    return std::string(TELLARO_SOURCE_DIR) + "/tests/data/paradox/teverett-paradoxReader/";
}

// A sample file by its name in SampleFolder() ("CUSTOMER.DB",
// "AREA-PDX/AREACODE.PX").
inline std::string SamplePath(
    const std::string& name, std::source_location where = std::source_location::current())
{
    const std::string path = SampleFolder() + name;
    if (!std::filesystem::is_regular_file(path))
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "a sample table is not there: " << path;
    return path;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Renames fields in a data file's header. The names stand one after the
// other, each ended by NUL; what follows them moves along and the header
// keeps its size.
inline std::string RenameFields(std::string bytes, const std::map<std::string, std::string>& renames)
{
    using namespace tellaro::db::paradox;
    const Header h = CheckDataFile(bytes, "sample");
    const std::size_t fieldsAt = h.version >= 5 ? 0x78 : 0x58;
    const std::size_t start
        = fieldsAt + 2 * h.fields.size() + 4 + 4 * h.fields.size() + (h.version >= 12 ? 261 : 79);
    std::size_t end = start;
    std::string names;
    for (const FieldDesc& f : h.fields) {
        const auto it = renames.find(f.name);
        names += (it != renames.end() ? it->second : f.name);
        names += '\0';
        end += f.name.size() + 1;
    }
    const std::size_t headerSize = static_cast<std::size_t>(h.headerSize);
    std::string header = bytes.substr(0, start) + names + bytes.substr(end, headerSize - end);
    if (header.size() > headerSize) {
        // Room comes from the unused zeros at the end of the header.
        if (header.find_first_not_of('\0', headerSize) != std::string::npos)
            throw std::runtime_error("the new names do not fit the header");
    }
    header.resize(headerSize, '\0');
    return header + bytes.substr(headerSize);
}

// The sample customer table as a phone book: FirstName becomes `Name` and
// LastName `Number`; an autoincrement key, a memo (with its .MB), a date and
// more alpha fields stay as they are.
inline void MakeCustomerPhoneBook(const TempFolder& folder)
{
    WriteFile(folder.File("VQ.DB"),
        RenameFields(
            ReadFile(SamplePath("CUSTOMER.DB")), { { "FirstName", "Name" }, { "LastName", "Number" } }));
    WriteFile(folder.File("VQ.PX"), ReadFile(SamplePath("CUSTOMER.PX")));
    WriteFile(folder.File("VQ.MB"), ReadFile(SamplePath("CUSTOMER.MB")));
}

// The sample contact list (no key, code page 437) as a phone book.
inline void MakeContactsPhoneBook(const TempFolder& folder)
{
    WriteFile(folder.File("VQ.DB"),
        RenameFields(
            ReadFile(SamplePath("CONTACTS.DB")), { { "Last Name", "Name" }, { "Phone", "Number" } }));
    WriteFile(folder.File("VQ.PX"), std::string());
}

// A new phone book with entries "Person 0000001" / "0000001", ... added in
// one rewrite; blockKilobytes other than 0 gives its data file that block
// size instead of the one new tables get (older tables often have 2K).
inline void MakePhoneBook(const TempFolder& folder, int entries, int blockKilobytes = 0)
{
    tellaro::db::PhoneBookTable::Create(folder.Path());
    if (blockKilobytes != 0) {
        std::string data = ReadFile(folder.File("VQ.DB"));
        data[tellaro::db::paradox::OffMaxTableSize] = static_cast<char>(blockKilobytes);
        WriteFile(folder.File("VQ.DB"), data);
    }
    if (entries == 0)
        return;
    auto table = tellaro::db::PhoneBookTable::Open(folder.Path());
    std::vector<tellaro::db::FieldChanges> records;
    for (int i = 1; i <= entries; ++i) {
        char name[32], number[32];
        std::snprintf(name, sizeof name, "Person %07d", i);
        std::snprintf(number, sizeof number, "%07d", i);
        records.push_back({ { 0, name }, { 1, number } });
    }
    table->InsertRecords(records);
}

#ifdef TELLARO_WITH_PXLIB

// What pxlib reads from a primary index of at most two levels: the records
// its own labelling counts at the lowest level, or -1 when it cannot read it.
inline long long IndexRecordCount(const std::string& path)
{
    PxlibFile file(path);
    if (!file.IsOpen() || PX_read_primary_index(file.Doc()) < 0)
        return -1;
    long long counted = 0;
    const auto* entries = static_cast<const pxpindex_t*>(file.Doc()->px_data);
    for (int i = 0; i < file.Doc()->px_datalen; ++i) {
        if (entries[i].level == 1)
            counted += entries[i].numrecords;
        file.Doc()->free(file.Doc(), entries[i].data); // pxlib leaves the keys it read
    }
    return counted;
}

// Every record of a data file as pxlib's PX_get_record reads it (raw bytes),
// or nothing when pxlib cannot open it.
inline std::vector<std::string> PxlibRecords(const std::string& path)
{
    return PxlibFile(path).Records();
}

#endif

// Where two lists of records or index entries first differ ("" when they
// are equal): a test names the place instead of printing thousands of
// records.
template <typename T> std::string FirstDifference(const std::vector<T>& got, const std::vector<T>& expected)
{
    if (got.size() != expected.size())
        return std::to_string(got.size()) + " items instead of " + std::to_string(expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!(got[i] == expected[i]))
            return "item " + std::to_string(i) + " differs";
    return {};
}

// Holds a keyed table's two files to both readers. pxlib and Tellaro's own
// reader read the same records from the data file; the primary index, walked
// from its root by either, lists the data file's blocks in chain order, each
// with its number, record count and first key. Returns the index's levels.
inline int ExpectIndexOfData(const std::string& dataPath, const std::string& indexPath)
{
    using namespace tellaro::db::paradox;
    const std::string data = ReadFile(dataPath), index = ReadFile(indexPath);
    const Header h = CheckDataFile(data, "VQ.DB");
    std::size_t keyBytes = 0;
    for (int i = 0; i < h.keyFields; ++i)
        keyBytes += static_cast<std::size_t>(h.fields[static_cast<std::size_t>(i)].size);
    const std::vector<std::string> records = ReadRecords(data, h, "VQ.DB").ToStrings();
    std::vector<IndexLeaf> blocks;
    std::size_t first = 0;
    for (const Block& b : h.chain) {
        blocks.push_back(
            { b.records > 0 ? records[first].substr(0, keyBytes) : std::string(), b.number, b.records });
        first += static_cast<std::size_t>(std::max(b.records, 0));
    }

    const std::vector<FieldDesc> keys(h.fields.begin(), h.fields.begin() + h.keyFields);
    const Header ih = CheckIndexFile(index, "VQ.PX", keys);
    EXPECT_EQ(FirstDifference(ReadIndexLeaves(index, ih, "VQ.PX"), blocks), "")
        << "the index, read by Tellaro";
    // The levels the header claims; pxlib, where it is, counts them itself.
    int levels = static_cast<unsigned char>(index.at(OffIndexLevels));
#ifdef TELLARO_WITH_PXLIB
    const PxlibFile pxlibData(dataPath);
    EXPECT_TRUE(pxlibData.IsOpen()) << "pxlib cannot open " << dataPath;
    EXPECT_EQ(FirstDifference(pxlibData.Records(), records), "") << "pxlib reads other records";
    EXPECT_EQ(FirstDifference(pxlibData.DataBlocks(keyBytes), blocks), "") << "pxlib sees other blocks";
    PxlibFile pxlibIndex(indexPath);
    const PxlibFile::IndexTree tree = pxlibIndex.ReadIndex();
    EXPECT_EQ(tree.problem, "");
    EXPECT_EQ(FirstDifference(tree.leaves, blocks), "") << "the index, read by pxlib";
    levels = tree.levels;
#endif
    return levels;
}

// Files in the folder whose name has this part (temporary files left over).
inline std::vector<std::string> FilesContaining(const TempFolder& folder, const std::string& part)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (entry.path().filename().string().find(part) != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

} // namespace tellaro::test

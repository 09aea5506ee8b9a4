#include "db/ParadoxWriter.h"

#include "db/TableErrors.h"

#include <algorithm>
#include <cstring>

namespace tellaro::db::paradox {

namespace {

constexpr std::size_t HeaderUnit = 0x800; // headers are whole multiples of it
constexpr int NewTableVersion = 12; // Paradox 7
constexpr std::string_view ByteOrderSortName = "ascii"; // keys compared byte for byte
constexpr int IndexEntryExtra = 6; // block number, count, and a word that stays 0
// Index blocks of tables with larger data blocks: 2K, the size Tellaro's
// indexes have always had. A lookup reads one index block per level, and a
// small table's index stays small (a new phone book's is 4K, not 18K).
constexpr std::size_t LargestIndexBlock = 2048;

// Index numbers are stored like Paradox short fields: big-endian with the top
// bit flipped.
void PutIndexShort(std::string& b, std::size_t at, int value)
{
    const unsigned v = static_cast<unsigned>(value) ^ 0x8000u;
    b[at] = static_cast<char>((v >> 8) & 0xFF);
    b[at + 1] = static_cast<char>(v & 0xFF);
}

std::size_t RoundUpToHeaderUnit(std::size_t n)
{
    return (n + HeaderUnit - 1) / HeaderUnit * HeaderUnit;
}

// The index's own name: the table's name with ".PX" for ".DB".
std::string IndexName(std::string_view tableName)
{
    std::string name(tableName.substr(0, tableName.find('\0')));
    if (name.size() >= 3 && name[name.size() - 3] == '.'
        && (name[name.size() - 2] == 'D' || name[name.size() - 2] == 'd')
        && (name.back() == 'B' || name.back() == 'b'))
        name.replace(name.size() - 2, 2, name[name.size() - 2] == 'D' ? "PX" : "px");
    return name;
}

// One entry of an index level: the first key under it, the block it leads
// to, and the records under it.
struct Entry
{
    std::string_view key;
    int block = 0;
    long long records = 0;
};

} // namespace

void CannotMakeTable(const std::string& reason)
{
    throw TableError("Cannot make a new table: " + reason);
}

std::string NewDataFileHeader(const std::vector<FieldDesc>& fields, int keyFields, std::string_view nameArea,
    int blockKilobytes, int codePage)
{
    const std::size_t count = fields.size();
    if (count < 1 || count > 255)
        CannotMakeTable(std::to_string(count) + " fields is not a number a table can have");
    if (keyFields < 0 || keyFields > static_cast<int>(count))
        CannotMakeTable(std::to_string(keyFields) + " key fields is not valid");
    if (const std::string problem = BlockSizeProblem(blockKilobytes); !problem.empty())
        CannotMakeTable(problem);
    int recordSize = 0;
    std::size_t namesBytes = 0;
    for (const FieldDesc& f : fields) {
        if (!IsKnownFieldType(f.type, f.size) || f.type == TypeBcd)
            CannotMakeTable("field type " + std::to_string(f.type) + " of size " + std::to_string(f.size)
                + " is not valid");
        if (f.name.empty() || f.name.size() > MaxFieldNameLength || f.name.find('\0') != std::string::npos)
            CannotMakeTable(FieldNameProblem(f.name));
        recordSize += f.size;
        namesBytes += f.name.size() + 1;
    }
    if (recordSize + static_cast<int>(BlockHeaderSize) > blockKilobytes * 1024)
        CannotMakeTable("a record of " + std::to_string(recordSize) + " bytes does not fit a block");
    if (nameArea.size() > TableNameLength(NewTableVersion))
        CannotMakeTable("the table name is too long");

    // After the fixed part: the field list, a pointer to the table name, a
    // pointer per field name (pointers are only used in memory: 0 here), the
    // table name, the field names, the field numbers, the sort order's name.
    const int fileType = keyFields > 0 ? KeyedData : UnkeyedData;
    const std::size_t fieldsAt = FieldsOffset(NewTableVersion, fileType);
    const std::size_t nameAt = TableNameOffset(NewTableVersion, fileType, count);
    const std::size_t namesAt = nameAt + TableNameLength(NewTableVersion);
    const std::size_t numbersAt = namesAt + namesBytes;
    const std::size_t sortNameAt = numbersAt + 2 * count;
    const std::size_t used = sortNameAt + ByteOrderSortName.size() + 1;

    std::string h(RoundUpToHeaderUnit(used), '\0');
    Put16(h, OffRecordSize, static_cast<std::uint16_t>(recordSize));
    Put16(h, OffHeaderSize, static_cast<std::uint16_t>(h.size()));
    h[OffFileType] = static_cast<char>(fileType);
    h[OffMaxTableSize] = static_cast<char>(blockKilobytes);
    Put16(h, OffUnknown12, 12);
    Put16(h, OffNumFields, static_cast<std::uint16_t>(count));
    Put16(h, OffKeyFields, static_cast<std::uint16_t>(keyFields));
    Put32(h, OffEncryption1, 0xFF00FF00u); // not encrypted: version 4 and later look at OffEncryption2
    h[OffSortOrder] = 0; // byte order
    h[OffChangeCount1] = 2;
    h[OffChangeCount2] = 1;
    h[OffFileVersion] = static_cast<char>(NewTableVersion);
    // Bytes whose meaning is not known, with the values tables made by
    // Paradox 7 and by pxlib carry.
    h[0x3E] = 0x1F;
    h[0x3F] = 0x0F;
    h[0x56] = 0x20;
    Put16(h, OffRealHeaderSize, static_cast<std::uint16_t>(used));
    Put16(h, OffFileVersion2, 0x0100 + NewTableVersion);
    Put16(h, OffFileVersion3, 0x0100 + NewTableVersion);
    Put16(h, OffHighFieldId, static_cast<std::uint16_t>(count + 1));
    // Two lengths measured from the end of the common header, as Paradox
    // writes them: to the field numbers and to the sort order's name.
    Put16(h, OffHighFieldIdInfo, static_cast<std::uint16_t>(numbersAt - 0x58));
    Put16(h, OffCodePage, static_cast<std::uint16_t>(codePage));
    h[OffUnknown6C] = 1;
    h[OffUnknown6C + 1] = 1;
    Put16(h, OffUnknown6C + 2, static_cast<std::uint16_t>(sortNameAt - 0x58));

    for (std::size_t i = 0; i < count; ++i) {
        h[fieldsAt + 2 * i] = static_cast<char>(fields[i].type);
        h[fieldsAt + 2 * i + 1] = static_cast<char>(fields[i].size);
    }
    std::memcpy(h.data() + nameAt, nameArea.data(), nameArea.size());
    std::size_t at = namesAt;
    for (const FieldDesc& f : fields) {
        std::memcpy(h.data() + at, f.name.data(), f.name.size());
        at += f.name.size() + 1;
    }
    for (std::size_t i = 0; i < count; ++i)
        Put16(h, numbersAt + 2 * i, static_cast<std::uint16_t>(i + 1));
    std::memcpy(h.data() + sortNameAt, ByteOrderSortName.data(), ByteOrderSortName.size());
    return h;
}

std::string PrimaryIndexFile(
    const Header& dataHeader, std::string_view dataHeaderBytes, const std::vector<IndexLeaf>& blocks)
{
    const std::size_t keyFields = static_cast<std::size_t>(dataHeader.keyFields);
    std::size_t keyBytes = 0;
    for (std::size_t i = 0; i < keyFields; ++i)
        keyBytes += static_cast<std::size_t>(dataHeader.fields[i].size);
    const std::size_t recordSize = keyBytes + IndexEntryExtra;
    // A key too long for two entries in a 2K block gets the data file's blocks.
    std::size_t blockSize = std::min(static_cast<std::size_t>(dataHeader.blockSize), LargestIndexBlock);
    if ((blockSize - BlockHeaderSize) / recordSize < 2)
        blockSize = static_cast<std::size_t>(dataHeader.blockSize);
    const std::size_t perBlock = (blockSize - BlockHeaderSize) / recordSize;

    // The levels from the lowest up, each entry standing for one block of
    // the level below (the lowest: for one data block), until one block
    // holds a whole level: the root.
    std::vector<std::vector<Entry>> levels;
    if (!blocks.empty()) {
        if (perBlock < 1 || (blocks.size() > 1 && perBlock < 2))
            throw TableError("The primary index cannot hold " + std::to_string(blocks.size())
                + " data blocks: its key of " + std::to_string(keyBytes)
                + " bytes is too long for index blocks of " + std::to_string(blockSize / 1024)
                + "K; the table was left unchanged");
        std::vector<Entry>& lowest = levels.emplace_back();
        lowest.reserve(blocks.size());
        for (const IndexLeaf& b : blocks) {
            if (b.key.size() != keyBytes)
                throw TableError("Cannot write the primary index: a key has " + std::to_string(b.key.size())
                    + " bytes instead of " + std::to_string(keyBytes));
            lowest.push_back({ b.key, b.block, b.records });
        }
        while (levels.back().size() > perBlock) {
            const std::vector<Entry>& below = levels.back();
            std::vector<Entry> above;
            for (std::size_t first = 0; first < below.size(); first += perBlock) {
                const std::size_t end = std::min(below.size(), first + perBlock);
                long long records = 0;
                for (std::size_t i = first; i < end; ++i)
                    records += below[i].records;
                above.push_back({ below[first].key, 0, records });
            }
            levels.push_back(std::move(above));
        }
    }

    // Blocks are numbered from the root down, level by level, each level in
    // key order; an entry above the lowest level leads to the block that
    // holds the entries it stands for.
    const std::size_t levelCount = levels.size();
    std::vector<std::size_t> firstBlock(levelCount, 1);
    std::size_t totalBlocks = 0;
    std::size_t totalEntries = 0;
    for (std::size_t l = levelCount; l-- > 0;) {
        firstBlock[l] = totalBlocks + 1;
        totalBlocks += (levels[l].size() + perBlock - 1) / perBlock;
        totalEntries += levels[l].size();
    }
    if (totalBlocks > static_cast<std::size_t>(MaxBlocks))
        throw TableError("The primary index would need " + std::to_string(totalBlocks)
            + " blocks, more than a file can hold; the table was left unchanged");
    for (std::size_t l = 1; l < levelCount; ++l)
        for (std::size_t i = 0; i < levels[l].size(); ++i)
            levels[l][i].block = static_cast<int>(firstBlock[l - 1] + i);

    const int version = dataHeader.version;
    const std::string name = IndexName(
        dataHeaderBytes.substr(std::min(dataHeaderBytes.size(),
                                   TableNameOffset(version, dataHeader.fileType, dataHeader.fields.size())),
            TableNameLength(version)));
    const std::size_t nameAt = TableNameOffset(version, PrimaryIndex, keyFields);

    std::string file(HeaderUnit + totalBlocks * blockSize, '\0');
    Put16(file, OffRecordSize, static_cast<std::uint16_t>(recordSize));
    Put16(file, OffHeaderSize, static_cast<std::uint16_t>(HeaderUnit));
    file[OffFileType] = static_cast<char>(PrimaryIndex);
    file[OffMaxTableSize] = static_cast<char>(blockSize / 1024);
    PutBlockCounts(file, static_cast<std::uint32_t>(totalEntries), static_cast<std::uint16_t>(totalBlocks));
    Put16(file, OffUnknown12, 17);
    Put16(file, OffIndexRoot, static_cast<std::uint16_t>(totalBlocks > 0 ? 1 : 0));
    file[OffIndexLevels] = static_cast<char>(levelCount);
    Put16(file, OffNumFields, static_cast<std::uint16_t>(keyFields));
    file[OffSortOrder] = dataHeaderBytes.size() > OffSortOrder ? dataHeaderBytes[OffSortOrder] : '\0';
    file[OffFileVersion] = static_cast<char>(version);
    Put16(file, OffMaxBlocks, static_cast<std::uint16_t>(totalBlocks));
    Put32(file, OffAutoInc, 1); // as in every index Paradox and pxlib write
    Put16(file, OffRealHeaderSize, static_cast<std::uint16_t>(nameAt + TableNameLength(version)));
    for (std::size_t i = 0; i < keyFields; ++i) {
        file[0x58 + 2 * i] = static_cast<char>(dataHeader.fields[i].type);
        file[0x58 + 2 * i + 1] = static_cast<char>(dataHeader.fields[i].size);
    }
    std::memcpy(file.data() + nameAt, name.data(), std::min(name.size(), TableNameLength(version) - 1));

    for (std::size_t l = levelCount; l-- > 0;) {
        const std::vector<Entry>& entries = levels[l];
        for (std::size_t first = 0, block = firstBlock[l]; first < entries.size();
             first += perBlock, ++block) {
            const std::size_t n = std::min(perBlock, entries.size() - first);
            const std::size_t pos = HeaderUnit + (block - 1) * blockSize;
            Put16(file, pos, static_cast<std::uint16_t>(block < totalBlocks ? block + 1 : 0));
            Put16(file, pos + 2, static_cast<std::uint16_t>(block - 1));
            Put16(file, pos + 4, static_cast<std::uint16_t>((n - 1) * recordSize));
            for (std::size_t i = 0; i < n; ++i) {
                const Entry& e = entries[first + i];
                const std::size_t at = pos + BlockHeaderSize + i * recordSize;
                std::memcpy(file.data() + at, e.key.data(), keyBytes);
                PutIndexShort(file, at + keyBytes, e.block);
                PutIndexShort(
                    file, at + keyBytes + 2, static_cast<int>(std::min<long long>(e.records, MaxIndexShort)));
                PutIndexShort(file, at + keyBytes + 4, 0);
            }
        }
    }
    return file;
}

} // namespace tellaro::db::paradox

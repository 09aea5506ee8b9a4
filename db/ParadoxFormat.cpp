#include "db/ParadoxFormat.h"

#include "db/TableErrors.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace tellaro::db::paradox {

namespace {

[[noreturn]] void Damaged(const std::string& label, const std::string& reason)
{
    throw TableError(label + " is damaged: " + reason);
}

} // namespace

std::uint64_t DeclaredFileSize(std::string_view head)
{
    if (head.size() < FixedHeaderSize)
        return head.size();
    const int kilobytes = static_cast<unsigned char>(head[OffMaxTableSize]);
    if (kilobytes < 1 || kilobytes > 32)
        return head.size();
    return std::uint64_t { Get16(head, OffHeaderSize) }
    + std::uint64_t { Get16(head, OffFileBlocks) } * static_cast<std::uint64_t>(kilobytes) * 1024;
}

namespace {

// The common part of both kinds of file: sizes, block size, block area.
void CheckCommon(std::string_view file, const std::string& label, Header& h)
{
    if (file.empty())
        Damaged(label, "the file is empty");
    if (file.size() < 0x58)
        Damaged(
            label, "the file is too short for a Paradox header (" + std::to_string(file.size()) + " bytes)");
    h.recordSize = Get16(file, OffRecordSize);
    h.headerSize = Get16(file, OffHeaderSize);
    h.fileType = static_cast<unsigned char>(file[OffFileType]);
    const int maxTableSize = static_cast<unsigned char>(file[OffMaxTableSize]);
    h.numRecords = Get32(file, OffNumRecords);
    h.fileBlocks = Get16(file, OffFileBlocks);
    h.firstBlock = Get16(file, OffFirstBlock);
    h.lastBlock = Get16(file, OffLastBlock);
    h.version = static_cast<unsigned char>(file[OffFileVersion]);
    if (h.version < 3 || h.version > 12)
        Damaged(label, "unknown file version " + std::to_string(h.version));
    if (const std::string problem = BlockSizeProblem(maxTableSize); !problem.empty())
        Damaged(label, problem);
    h.blockSize = maxTableSize * 1024;

    if (h.headerSize < 0x58 || static_cast<std::size_t>(h.headerSize) > file.size())
        Damaged(label, "header size " + std::to_string(h.headerSize) + " does not fit the file");
    // Password-protected tables cannot be read.
    // Paradox 4 and later mark the first field 0xFF00FF00 and keep the real
    // one in the longer header.
    const std::uint32_t encryption1 = Get32(file, OffEncryption1);
    const bool longHeader = h.version >= 5 && h.fileType != PrimaryIndex;
    if (longHeader && h.headerSize < 0x78)
        Damaged(label, "header size " + std::to_string(h.headerSize) + " is too small for its version");
    if ((encryption1 != 0 && encryption1 != 0xFF00FF00u) || (longHeader && Get32(file, OffEncryption2) != 0))
        throw TableError(label + " is encrypted (password-protected); Tellaro cannot read it");
    if (h.recordSize < 1 || h.recordSize + static_cast<int>(BlockHeaderSize) > h.blockSize)
        Damaged(label, "record size " + std::to_string(h.recordSize) + " does not fit a block");
    // Index files written by Paradox 4 may end right after the used part of
    // their last block; data files hold whole blocks.
    std::size_t needed
        = static_cast<std::size_t>(h.headerSize) + static_cast<std::size_t>(h.fileBlocks) * h.blockSize;
    if (h.fileType == PrimaryIndex && h.fileBlocks > 0)
        needed -= static_cast<std::size_t>(h.blockSize) - BlockHeaderSize;
    if (needed > file.size())
        Damaged(label,
            "the file is shorter than its " + std::to_string(h.fileBlocks) + " blocks ("
                + std::to_string(file.size()) + " of " + std::to_string(needed) + " bytes): it was cut off");
}

std::vector<FieldDesc> ReadFieldDescs(
    std::string_view file, const std::string& label, const Header& h, int count)
{
    const std::size_t start = FieldsOffset(h.version, h.fileType);
    if (start + 2 * static_cast<std::size_t>(count) > static_cast<std::size_t>(h.headerSize))
        Damaged(label, "the field list does not fit the header");
    std::vector<FieldDesc> fields(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        fields[static_cast<std::size_t>(i)].type = static_cast<unsigned char>(file[start + 2 * i]);
        fields[static_cast<std::size_t>(i)].size = static_cast<unsigned char>(file[start + 2 * i + 1]);
    }
    return fields;
}

} // namespace

std::size_t FieldsOffset(int version, int fileType)
{
    const bool dataFile = fileType == KeyedData || fileType == UnkeyedData;
    return version >= 5 && dataFile ? 0x78 : 0x58;
}

std::size_t TableNameOffset(int version, int fileType, std::size_t fieldCount)
{
    const bool dataFile = fileType == KeyedData || fileType == UnkeyedData;
    return FieldsOffset(version, fileType) + 2 * fieldCount + 4 + (dataFile ? 4 * fieldCount : 0);
}

std::size_t TableNameLength(int version)
{
    return version >= 12 ? 261 : 79;
}

std::uint16_t Get16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint16_t>(
        static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t Get32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(Get16(b, at)) | (static_cast<std::uint32_t>(Get16(b, at + 2)) << 16);
}

void Put16(std::string& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& b, std::size_t at, std::uint32_t v)
{
    Put16(b, at, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::string BlockSizeProblem(int kilobytes)
{
    if (kilobytes >= 1 && kilobytes <= 32)
        return {};
    return "block size " + std::to_string(kilobytes) + "K is not valid";
}

std::string FieldNameProblem(const std::string& name)
{
    return "the field name \"" + name + "\" is not valid";
}

void PutBlockCounts(std::string& header, std::uint32_t records, std::uint16_t blocks)
{
    Put32(header, OffNumRecords, records);
    Put16(header, OffUsedBlocks, blocks);
    Put16(header, OffFileBlocks, blocks);
    Put16(header, OffFirstBlock, blocks > 0 ? 1 : 0);
    Put16(header, OffLastBlock, blocks);
}

bool IsKnownFieldType(int type, int size)
{
    switch (type) {
    case TypeAlpha:
    case TypeBytes:
        return size >= 1 && size <= 255;
    case TypeDate:
    case TypeLong:
    case TypeTime:
    case TypeAutoInc:
        return size == 4;
    case TypeShort:
        return size == 2;
    case TypeCurrency:
    case TypeNumber:
    case TypeTimestamp:
        return size == 8;
    case TypeLogical:
        return size == 1;
    case TypeBcd:
        return size == 17;
    case TypeMemo:
    case TypeBlob:
    case TypeFmtMemo:
    case TypeOle:
    case TypeGraphic:
        return size >= 10 && size <= 250;
    default:
        return false;
    }
}

Header CheckDataFile(std::string_view file, const std::string& label)
{
    Header h;
    CheckCommon(file, label, h);
    if (h.fileType != KeyedData && h.fileType != UnkeyedData)
        throw TableError(label + " is not a Paradox table (file type " + std::to_string(h.fileType) + ")");

    const int numFields = Get16(file, OffNumFields);
    if (numFields < 1 || numFields > 255)
        Damaged(label, "field count " + std::to_string(numFields) + " is not valid");
    h.keyFields = h.fileType == KeyedData ? Get16(file, OffKeyFields) : 0;
    if (h.fileType == KeyedData && (h.keyFields < 1 || h.keyFields > numFields))
        Damaged(label, "key field count " + std::to_string(h.keyFields) + " is not valid");
    h.fields = ReadFieldDescs(file, label, h, numFields);
    int sum = 0;
    for (std::size_t i = 0; i < h.fields.size(); ++i) {
        const FieldDesc& f = h.fields[i];
        if (!IsKnownFieldType(f.type, f.size))
            Damaged(label,
                "field " + std::to_string(i + 1) + " has unknown type " + std::to_string(f.type) + " or size "
                    + std::to_string(f.size));
        sum += f.size;
    }
    if (sum != h.recordSize)
        Damaged(label,
            "the field lengths add up to " + std::to_string(sum) + " bytes, not to the record size "
                + std::to_string(h.recordSize));
    if (h.version >= 5)
        h.codePage = Get16(file, OffCodePage);
    h.autoInc = static_cast<std::int32_t>(Get32(file, OffAutoInc));

    // Field names: after the field list come the table-name pointer, one
    // pointer per field, the table name, then the names, each ended by NUL.
    std::size_t at = TableNameOffset(h.version, h.fileType, h.fields.size()) + TableNameLength(h.version);
    const std::size_t headerEnd = static_cast<std::size_t>(h.headerSize);
    for (std::size_t i = 0; i < h.fields.size(); ++i) {
        std::size_t end = at;
        while (end < headerEnd && file[end] != '\0' && end - at <= MaxFieldNameLength)
            ++end;
        if (end >= headerEnd)
            Damaged(label, "the name of field " + std::to_string(i + 1) + " runs past the header");
        if (end - at > MaxFieldNameLength)
            Damaged(label,
                "the name of field " + std::to_string(i + 1) + " is longer than "
                    + std::to_string(MaxFieldNameLength) + " characters");
        if (end == at)
            Damaged(label, "field " + std::to_string(i + 1) + " has no name");
        h.fields[i].name.assign(file.substr(at, end - at));
        at = end + 1;
    }

    // The block chain: every block inside the file, visited once, linked
    // both ways, with record counts that fit a block and add up.
    const int capacity = (h.blockSize - static_cast<int>(BlockHeaderSize)) / h.recordSize;
    if (h.firstBlock == 0) {
        if (h.numRecords != 0)
            Damaged(label, "the header counts " + std::to_string(h.numRecords) + " records but no block");
        return h;
    }
    std::set<int> seen;
    std::uint64_t total = 0;
    int previous = 0;
    int block = h.firstBlock;
    while (block != 0) {
        if (block < 1 || block > h.fileBlocks)
            Damaged(label, "block " + std::to_string(block) + " lies outside the file");
        if (!seen.insert(block).second || seen.size() > static_cast<std::size_t>(h.fileBlocks))
            Damaged(label, "the block chain runs in a loop at block " + std::to_string(block));
        const std::size_t pos
            = static_cast<std::size_t>(h.headerSize) + static_cast<std::size_t>(block - 1) * h.blockSize;
        const int next = Get16(file, pos);
        const int prev = Get16(file, pos + 2);
        const int addData = static_cast<std::int16_t>(Get16(file, pos + 4));
        if (prev != previous)
            Damaged(label,
                "block " + std::to_string(block) + " does not point back to block "
                    + std::to_string(previous));
        if ((addData + h.recordSize) % h.recordSize != 0 || addData < -h.recordSize)
            Damaged(label, "block " + std::to_string(block) + " has a record count that is not valid");
        const int records = addData / h.recordSize + 1;
        if (records > capacity)
            Damaged(label, "block " + std::to_string(block) + " claims more records than it can hold");
        h.chain.push_back({ block, records });
        total += static_cast<std::uint64_t>(records);
        previous = block;
        block = next;
    }
    if (previous != h.lastBlock)
        Damaged(label, "the block chain does not end at the last block " + std::to_string(h.lastBlock));
    if (total != h.numRecords)
        Damaged(label,
            "the blocks hold " + std::to_string(total) + " records, the header counts "
                + std::to_string(h.numRecords));
    return h;
}

RecordList ReadRecords(std::string_view file, const Header& h, const std::string& label)
{
    const std::size_t recordSize = static_cast<std::size_t>(h.recordSize);
    RecordList records(recordSize);
    records.reserve(h.numRecords);
    for (const Block& b : h.chain) {
        const std::size_t start = static_cast<std::size_t>(h.headerSize)
            + static_cast<std::size_t>(b.number - 1) * static_cast<std::size_t>(h.blockSize)
            + BlockHeaderSize;
        const std::size_t count = static_cast<std::size_t>(std::max(b.records, 0));
        if (b.number < 1 || start + count * recordSize > file.size())
            Damaged(label, "block " + std::to_string(b.number) + " lies outside the file");
        records.AppendBytes(file.substr(start, count * recordSize));
    }
    return records;
}

RecordList ReadRecords(std::string&& file, const Header& h, const std::string& label)
{
    const std::size_t recordSize = static_cast<std::size_t>(h.recordSize);
    std::size_t previous = 0;
    for (const Block& b : h.chain) {
        const std::size_t start = static_cast<std::size_t>(h.headerSize)
            + static_cast<std::size_t>(b.number - 1) * static_cast<std::size_t>(h.blockSize)
            + BlockHeaderSize;
        if (b.number < 1 || start < previous)
            return ReadRecords(std::string_view(file), h, label);
        previous = start;
    }
    // Each block's records move down over the header and the block headers
    // before them: never over bytes not yet moved, as the blocks come in
    // file order.
    std::size_t to = 0;
    for (const Block& b : h.chain) {
        const std::size_t start = static_cast<std::size_t>(h.headerSize)
            + static_cast<std::size_t>(b.number - 1) * static_cast<std::size_t>(h.blockSize)
            + BlockHeaderSize;
        const std::size_t bytes = static_cast<std::size_t>(std::max(b.records, 0)) * recordSize;
        if (start + bytes > file.size())
            Damaged(label, "block " + std::to_string(b.number) + " lies outside the file");
        std::memmove(file.data() + to, file.data() + start, bytes);
        to += bytes;
    }
    file.resize(to);
    return RecordList(recordSize, std::move(file));
}

namespace {

// Index numbers are stored like Paradox short fields: big-endian with
// the sign bit flipped.
int IndexShort(std::string_view b, std::size_t at)
{
    const int v = (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
    return v ^ 0x8000;
}

long long WalkIndex(std::string_view file, const Header& h, const std::string& label, int block, int level,
    std::set<int>& seen, std::vector<IndexLeaf>& leaves)
{
    if (block < 1 || block > h.fileBlocks)
        Damaged(label, "index block " + std::to_string(block) + " lies outside the file");
    if (!seen.insert(block).second)
        Damaged(label, "index block " + std::to_string(block) + " is used twice");
    const std::size_t pos
        = static_cast<std::size_t>(h.headerSize) + static_cast<std::size_t>(block - 1) * h.blockSize;
    if (pos + BlockHeaderSize > file.size())
        Damaged(label, "index block " + std::to_string(block) + " lies outside the file");
    const int addData = static_cast<std::int16_t>(Get16(file, pos + 4));
    if (addData < -h.recordSize || (addData + h.recordSize) % h.recordSize != 0)
        Damaged(label, "index block " + std::to_string(block) + " has a count that is not valid");
    const int entries = addData / h.recordSize + 1;
    const std::size_t keyBytes = static_cast<std::size_t>(h.recordSize) - 6;
    if (pos + BlockHeaderSize + static_cast<std::size_t>(entries) * h.recordSize > file.size())
        Damaged(label, "index block " + std::to_string(block) + " runs past the end of the file");
    long long total = 0;
    for (int i = 0; i < entries; ++i) {
        const std::size_t at = pos + BlockHeaderSize + static_cast<std::size_t>(i) * h.recordSize;
        const int child = IndexShort(file, at + keyBytes);
        const int count = IndexShort(file, at + keyBytes + 2);
        if (level <= 1) {
            leaves.push_back({ std::string(file.substr(at, keyBytes)), child, count });
            total += count;
        } else {
            const long long below = WalkIndex(file, h, label, child, level - 1, seen, leaves);
            // The count has 16 bits: above that, writers keep its highest
            // value or its low 16 bits.
            const bool matches = below == count
                || (below > MaxIndexShort && (count == MaxIndexShort || count == (below & MaxIndexShort)));
            if (!matches)
                Damaged(label,
                    "index block " + std::to_string(block) + " counts " + std::to_string(count)
                        + " records below an entry that has " + std::to_string(below));
            total += below;
        }
    }
    return total;
}

} // namespace

std::vector<IndexLeaf> ReadIndexLeaves(std::string_view file, const Header& h, const std::string& label)
{
    std::vector<IndexLeaf> leaves;
    const int root = Get16(file, OffIndexRoot);
    const int levels = static_cast<unsigned char>(file[OffIndexLevels]);
    if (root == 0)
        return leaves;
    // With at least two entries in each index block, 65535 data blocks
    // need no more than 16 levels.
    if (levels < 1 || levels > 16)
        Damaged(label, "the index has " + std::to_string(levels) + " levels");
    std::set<int> seen;
    WalkIndex(file, h, label, root, levels, seen, leaves);
    return leaves;
}

Header CheckIndexFile(
    std::string_view file, const std::string& label, const std::vector<FieldDesc>& keyFields)
{
    Header h;
    CheckCommon(file, label, h);
    if (h.fileType != PrimaryIndex)
        Damaged(label, "it is not a primary index (file type " + std::to_string(h.fileType) + ")");
    const int numFields = Get16(file, OffNumFields);
    if (numFields != static_cast<int>(keyFields.size()))
        Damaged(label,
            "it indexes " + std::to_string(numFields) + " fields, the table has "
                + std::to_string(keyFields.size()) + " key fields");
    h.fields = ReadFieldDescs(file, label, h, numFields);
    int keyBytes = 0;
    for (std::size_t i = 0; i < keyFields.size(); ++i) {
        if (h.fields[i].type != keyFields[i].type || h.fields[i].size != keyFields[i].size)
            Damaged(label, "its key field " + std::to_string(i + 1) + " does not match the table");
        keyBytes += keyFields[i].size;
    }
    if (h.recordSize != keyBytes + 6)
        Damaged(label, "its record size " + std::to_string(h.recordSize) + " does not match the key");
    if (h.firstBlock > h.fileBlocks || h.lastBlock > h.fileBlocks)
        Damaged(label, "its first or last block lies outside the file");
    return h;
}

} // namespace tellaro::db::paradox

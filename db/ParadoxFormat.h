#pragma once

#include "db/RecordList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The on-disk layout of Paradox data (.DB) and primary-index (.PX) files, and
// the checks every file passes before anything is read from it: a header that
// does not fit the file, a looped or broken block chain, a short file give a
// clear error, never a hang or a read outside the file. (Other readers, pxlib
// among them, trust the header and loop for ever on a looped chain.)
namespace tellaro::db::paradox {

// Offsets in the common header.
inline constexpr std::size_t OffIndexRoot = 0x1E; // primary index: the root block
inline constexpr std::size_t OffIndexLevels = 0x20; // primary index: levels below the root, counting it
inline constexpr std::size_t OffRecordSize = 0x00;
inline constexpr std::size_t OffHeaderSize = 0x02;
inline constexpr std::size_t OffFileType = 0x04;
inline constexpr std::size_t OffMaxTableSize = 0x05;
inline constexpr std::size_t OffNumRecords = 0x06;
inline constexpr std::size_t OffUsedBlocks = 0x0A;
inline constexpr std::size_t OffFileBlocks = 0x0C;
inline constexpr std::size_t OffFirstBlock = 0x0E;
inline constexpr std::size_t OffLastBlock = 0x10;
inline constexpr std::size_t OffUnknown12
    = 0x12; // changes with the file; 12 in data files and 17 in indexes pxlib writes
inline constexpr std::size_t OffNumFields = 0x21;
inline constexpr std::size_t OffKeyFields = 0x23;
inline constexpr std::size_t OffEncryption1 = 0x25;
inline constexpr std::size_t OffSortOrder = 0x29;
inline constexpr std::size_t OffChangeCount1 = 0x2D;
inline constexpr std::size_t OffChangeCount2 = 0x2E;
inline constexpr std::size_t OffFileVersion = 0x39;
inline constexpr std::size_t OffMaxBlocks = 0x3A;
inline constexpr std::size_t OffAutoInc = 0x49;
inline constexpr std::size_t OffFirstFreeBlock = 0x4D;
inline constexpr std::size_t OffRealHeaderSize = 0x51; // the bytes of the header in use
inline constexpr std::size_t OffRefIntegrity = 0x55;
inline constexpr std::size_t OffEncryption2 = 0x5C; // data files of version 4 and later
inline constexpr std::size_t OffFileVersion2 = 0x58; // data files of version 4 and later: 0x0100 + version
inline constexpr std::size_t OffFileVersion3 = 0x5A;
inline constexpr std::size_t OffHighFieldId = 0x64; // data files of version 4 and later
inline constexpr std::size_t OffHighFieldIdInfo = 0x66;
inline constexpr std::size_t OffCodePage = 0x6A; // data files of version 4 and later
inline constexpr std::size_t OffUnknown6C = 0x6C;
inline constexpr std::size_t BlockHeaderSize = 6;

enum FileType
{
    KeyedData = 0,
    PrimaryIndex = 1,
    UnkeyedData = 2,
};

// Field type bytes.
enum FieldType : int
{
    TypeAlpha = 0x01,
    TypeDate = 0x02,
    TypeShort = 0x03,
    TypeLong = 0x04,
    TypeCurrency = 0x05,
    TypeNumber = 0x06,
    TypeLogical = 0x09,
    TypeMemo = 0x0C,
    TypeBlob = 0x0D,
    TypeFmtMemo = 0x0E,
    TypeOle = 0x0F,
    TypeGraphic = 0x10,
    TypeTime = 0x14,
    TypeTimestamp = 0x15,
    TypeAutoInc = 0x16,
    TypeBcd = 0x17,
    TypeBytes = 0x18,
};

// The longest field name a Paradox table may have.
inline constexpr std::size_t MaxFieldNameLength = 25;
// An index short (a block number or a count) holds 16 bits.
inline constexpr int MaxIndexShort = 0xFFFF;
// The most blocks a file can number (16 bits).
inline constexpr int MaxBlocks = 0xFFFF;

// Where the field list starts: data files of Paradox 4 and later carry 32
// more header bytes than Paradox 3 tables and index files.
std::size_t FieldsOffset(int version, int fileType);
// Where the table name stands, after the field list, the table-name pointer
// and (data files only) one pointer per field; and its length.
std::size_t TableNameOffset(int version, int fileType, std::size_t fieldCount);
std::size_t TableNameLength(int version);

struct FieldDesc
{
    int type = 0;
    int size = 0;
    std::string name; // raw bytes in the table's code page
};

struct Block
{
    int number = 0; // 1-based
    int records = 0;
};

struct Header
{
    int recordSize = 0;
    int headerSize = 0;
    int fileType = 0;
    int blockSize = 0;
    std::uint32_t numRecords = 0;
    int fileBlocks = 0;
    int firstBlock = 0;
    int lastBlock = 0;
    int version = 0; // the version byte: 3 = 3.0 ... 12 = 7.0
    int keyFields = 0;
    int codePage = 0; // 0 when the header has none (Paradox 3)
    std::int32_t autoInc = 0;
    std::vector<FieldDesc> fields;
    std::vector<Block> chain; // data blocks in chain order
};

std::uint16_t Get16(std::string_view bytes, std::size_t at);
std::uint32_t Get32(std::string_view bytes, std::size_t at);
void Put16(std::string& bytes, std::size_t at, std::uint16_t value);
void Put32(std::string& bytes, std::size_t at, std::uint32_t value);

// What is wrong with a block size of that many kilobytes ("block size 40K
// is not valid"); empty for the sizes a table may have, 1K to 32K.
std::string BlockSizeProblem(int kilobytes);

// "the field name \"X\" is not valid": a name a new table cannot have.
std::string FieldNameProblem(const std::string& name);

// Writes the header fields that count a file's records (or index entries)
// and blocks, for blocks 1 to `blocks` written in order: the used and the
// file's blocks, the first and the last (0 and 0 for none).
void PutBlockCounts(std::string& header, std::uint32_t records, std::uint16_t blocks);

// The fixed part of every header: what a reader takes first.
inline constexpr std::size_t FixedHeaderSize = 0x58;

// The most bytes a file whose header starts with `head` (at least
// FixedHeaderSize bytes of it) can use: its header and the blocks the header
// counts. A reader reads no further: bytes beyond belong to no block, and a
// file that is larger (sparse, or not a table at all) costs no more than its
// header claims. Where the header is too short or its block size invalid,
// head's own size (the checks then say what is wrong).
std::uint64_t DeclaredFileSize(std::string_view head);

// Checks a whole data file and returns its header with its block chain.
// Throws TableError "<label> is damaged: <reason>" (or "is not a Paradox
// table") on any inconsistency.
Header CheckDataFile(std::string_view file, const std::string& label);

// The raw records of a data file CheckDataFile accepted (header is what it
// returned), in the order pxlib's PX_get_record gives them: along the block
// chain from the first block, each block's records from its start. A block
// that holds no records adds none. Throws TableError if a block does not lie
// inside file.
RecordList ReadRecords(std::string_view file, const Header& header, const std::string& label);
// The same, taking the file's bytes: where the chain runs in file order (as
// every writer lays it out) the records are moved together inside them, so
// that a table never holds its file's size twice.
RecordList ReadRecords(std::string&& file, const Header& header, const std::string& label);

// Checks a primary-index file against the table's key fields.
Header CheckIndexFile(
    std::string_view file, const std::string& label, const std::vector<FieldDesc>& keyFields);

// One entry of the lowest level of a primary index: the first key of a data
// block, the block's number and its record count.
struct IndexLeaf
{
    std::string key;
    int block = 0;
    int records = 0;

    bool operator==(const IndexLeaf&) const = default;
};

// Walks a checked primary index from its root down and returns its lowest
// level in order. Throws TableError when a block lies outside the file, is
// visited twice, or an upper entry's count is not the sum below it.
std::vector<IndexLeaf> ReadIndexLeaves(std::string_view file, const Header& header, const std::string& label);

// True when the type byte and size make a field Tellaro can keep.
bool IsKnownFieldType(int type, int size);

} // namespace tellaro::db::paradox

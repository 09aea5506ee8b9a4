#include "db/ParadoxTable.h"

#include "core/FileSystem.h"
#include "core/HeldFile.h"
#include "db/ContentHash.h"
#include "db/FieldFormat.h"
#include "db/ParadoxWriter.h"
#include "db/TableErrors.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tellaro::db {

namespace {

constexpr char TellaroMark[] = "Tellaro phone book";
// Blocks of new tables: 16K. 251 records of 65 bytes fill one to 99.6%, and
// 100,000 entries need 399 of them and an index of two levels.
constexpr int NewTableBlockKilobytes = 16;
constexpr int NewTableCodePage = 1252;

std::size_t TableNameOffset(const paradox::Header& h)
{
    return paradox::TableNameOffset(h.version, h.fileType, h.fields.size());
}

// A table file as far as its header reaches. Only a regular file is read: a
// pipe of that name could make the reader wait for ever, a device could never
// end. The header is read first, then no more than it declares, so a large
// or sparse file costs no more than a real table of that header.
std::string ReadTableFile(const std::string& path, const std::string& label)
{
    const HeldFile file = HeldFile::Open(path, label);
    if (!file.IsRegular())
        throw TableError(label + " cannot be read: it is not a regular file");
    try {
        const std::string head = file.ReadUpTo(paradox::FixedHeaderSize);
        return file.ReadUpTo(paradox::DeclaredFileSize(head));
    } catch (const FileError& e) {
        throw TableError(label + " cannot be read: " + e.what());
    }
}

} // namespace

ParadoxTable ParadoxTable::Load(const std::string& dataPath, const std::string& indexPath,
    const std::string& dataLabel, const std::string& indexLabel)
{
    // The file is read once; the records come from the very bytes that were
    // checked, even when the file is replaced meanwhile.
    std::string bytes = ReadTableFile(dataPath, dataLabel);
    paradox::Header header = paradox::CheckDataFile(bytes, dataLabel);
    ParadoxTable t;
    t.Build(bytes.substr(0, static_cast<std::size_t>(header.headerSize)), header, dataLabel);
    t.m_sourceHash = ContentHash::Of(bytes);
    if (t.IsKeyed() && !indexPath.empty()) {
        const std::vector<paradox::FieldDesc> keys(
            header.fields.begin(), header.fields.begin() + header.keyFields);
        paradox::CheckIndexFile(ReadTableFile(indexPath, indexLabel), indexLabel, keys);
    }
    t.m_records = paradox::ReadRecords(std::move(bytes), header, dataLabel);
    return t;
}

void ParadoxTable::Build(std::string headerBytes, paradox::Header header, const std::string& label)
{
    m_headerBytes = std::move(headerBytes);
    m_header = std::move(header);
    m_records = RecordList(static_cast<std::size_t>(m_header.recordSize));
    const int pageNumber = m_header.codePage == 0 ? 437 : m_header.codePage;
    m_codePage = CodePage::Find(pageNumber);
    if (m_codePage == nullptr)
        throw TableError(
            label + " uses code page " + std::to_string(pageNumber) + ", which Tellaro cannot read");
    m_fields.clear();
    m_offsets.clear();
    m_keyBytes = 0;
    m_autoIncField = -1;
    int offset = 0;
    for (std::size_t i = 0; i < m_header.fields.size(); ++i) {
        const paradox::FieldDesc& d = m_header.fields[i];
        FieldInfo info;
        info.name = m_codePage->Decode(d.name);
        info.kind = FieldKindOf(d.type);
        info.size = d.size;
        info.key = static_cast<int>(i) < m_header.keyFields;
        info.editable = info.kind == FieldKind::Alpha;
        if (info.kind == FieldKind::AutoIncrement && m_autoIncField < 0)
            m_autoIncField = static_cast<int>(i);
        if (info.key)
            m_keyBytes += d.size;
        m_fields.push_back(info);
        m_offsets.push_back(offset);
        offset += d.size;
    }
}

int ParadoxTable::RecordsPerBlock() const
{
    return (m_header.blockSize - static_cast<int>(paradox::BlockHeaderSize)) / m_header.recordSize;
}

int ParadoxTable::FindField(std::string_view name) const
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const std::string& candidate = m_fields[i].name;
        if (candidate.size() == name.size()
            && std::equal(candidate.begin(), candidate.end(), name.begin(),
                [&](char a, char b) { return lower(a) == lower(b); }))
            return static_cast<int>(i);
    }
    return -1;
}

bool ParadoxTable::MadeByTellaro() const
{
    const std::size_t at = TableNameOffset(m_header);
    if (at >= m_headerBytes.size())
        return false;
    const std::size_t nul = m_headerBytes.find('\0', at);
    if (nul == std::string::npos)
        return false;
    return m_headerBytes.compare(nul + 1, sizeof TellaroMark - 1, TellaroMark) == 0;
}

std::string_view ParadoxTable::FieldBytes(std::string_view record, int field) const
{
    return record.substr(static_cast<std::size_t>(FieldOffset(field)),
        static_cast<std::size_t>(m_fields[static_cast<std::size_t>(field)].size));
}

std::string ParadoxTable::FieldText(int record, int field) const
{
    return FieldDisplayText(m_fields[static_cast<std::size_t>(field)].kind,
        FieldBytes(m_records[static_cast<std::size_t>(record)], field), *m_codePage);
}

void ParadoxTable::WriteDataFile(const std::function<void(std::string_view)>& piece) const
{
    const std::size_t recordSize = static_cast<std::size_t>(m_header.recordSize);
    const std::size_t blockSize = static_cast<std::size_t>(m_header.blockSize);
    const std::size_t capacity = static_cast<std::size_t>(RecordsPerBlock());
    const std::size_t count = m_records.size();
    const std::size_t blocks = (count + capacity - 1) / capacity;
    if (blocks > static_cast<std::size_t>(paradox::MaxBlocks))
        throw TableError("The phone book cannot hold " + std::to_string(count) + " records");

    using namespace paradox;
    std::string header = m_headerBytes;
    PutBlockCounts(header, static_cast<std::uint32_t>(count), static_cast<std::uint16_t>(blocks));
    Put16(header, OffFirstFreeBlock, 0);
    Put32(header, OffAutoInc, static_cast<std::uint32_t>(m_header.autoInc));
    piece(header);

    // Whole blocks, a few at a time through one buffer of about 256K (the
    // file layer reads in pieces of that size too): the file is never held
    // in memory whole, and a write needs few system calls.
    const std::size_t perPiece = std::max<std::size_t>(1, 262144 / blockSize);
    std::string buffer;
    buffer.reserve(perPiece * blockSize);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t first = b * capacity;
        const std::size_t n = std::min(capacity, count - first);
        const std::size_t pos = buffer.size();
        buffer.append(BlockHeaderSize, '\0');
        Put16(buffer, pos, static_cast<std::uint16_t>(b + 1 < blocks ? b + 2 : 0));
        Put16(buffer, pos + 2, static_cast<std::uint16_t>(b));
        Put16(buffer, pos + 4, static_cast<std::uint16_t>(static_cast<std::int16_t>((n - 1) * recordSize)));
        buffer.append(m_records.Bytes().substr(first * recordSize, n * recordSize));
        buffer.append(pos + blockSize - buffer.size(), '\0');
        if (buffer.size() == perPiece * blockSize || b + 1 == blocks) {
            piece(buffer);
            buffer.clear();
        }
    }
}

std::string ParadoxTable::DataFileBytes() const
{
    std::string out;
    WriteDataFile([&out](std::string_view bytes) { out.append(bytes); });
    return out;
}

std::string ParadoxTable::IndexFileBytes() const
{
    // One entry per data block as DataFileBytes lays them out: full blocks
    // in key order.
    const std::size_t capacity = static_cast<std::size_t>(RecordsPerBlock());
    std::vector<paradox::IndexLeaf> blocks;
    blocks.reserve((m_records.size() + capacity - 1) / capacity);
    for (std::size_t first = 0; first < m_records.size(); first += capacity)
        blocks.push_back({ std::string(Key(m_records[first])), static_cast<int>(blocks.size() + 1),
            static_cast<int>(std::min(capacity, m_records.size() - first)) });
    return paradox::PrimaryIndexFile(m_header, m_headerBytes, blocks);
}

ParadoxTable ParadoxTable::NewAlphaTable(
    const std::vector<std::pair<std::string, int>>& fieldList, int keyFields, const std::string& tableName)
{
    const CodePage* codes = CodePage::Find(NewTableCodePage);
    std::vector<paradox::FieldDesc> fields;
    for (const auto& [name, size] : fieldList) {
        const std::optional<std::string> stored = codes->Encode(name);
        if (!stored)
            paradox::CannotMakeTable(paradox::FieldNameProblem(name));
        fields.push_back({ paradox::TypeAlpha, size, *stored });
    }
    // The table's name, then after its end Tellaro's mark.
    std::string nameArea = tableName;
    nameArea += '\0';
    nameArea += TellaroMark;
    if (tableName.find('\0') != std::string::npos || nameArea.size() >= paradox::TableNameLength(12))
        throw TableError("Cannot make a new table: the table name is not valid");
    const std::string bytes
        = paradox::NewDataFileHeader(fields, keyFields, nameArea, NewTableBlockKilobytes, NewTableCodePage);
    ParadoxTable t;
    t.Build(bytes, paradox::CheckDataFile(bytes, tableName), tableName);
    return t;
}

} // namespace tellaro::db

#include "db/ParadoxTable.h"

#include "core/FileSystem.h"
#include "core/HeldFile.h"
#include "db/FieldFormat.h"
#include "db/TableErrors.h"

#ifdef TELLARO_WITH_PXLIB
#include "db/PxDoc.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tellaro::db {

namespace {

constexpr char TellaroMark[] = "Tellaro phone book";
// Blocks of new tables: 16K. pxlib writes indexes of at most two levels of 2K
// blocks; with 16K data blocks they reach far beyond 100,000 entries.
constexpr int NewTableBlockKilobytes = 16;

#ifdef TELLARO_WITH_PXLIB

struct FileCloser
{
    void operator()(FILE* f) const
    {
        if (f != nullptr)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

std::string ErrnoText(int err)
{
    return FileErrorMessage(SystemCodeFromErrno(err));
}

// The bytes pxlib wrote into a scratch file, from its start.
std::string ReadScratchFile(FILE* f, const std::string& what)
{
    if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_END) != 0)
        throw TableError(what + ErrnoText(errno));
    const long size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0)
        throw TableError(what + ErrnoText(errno));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        throw TableError(what + ErrnoText(errno));
    return bytes;
}

#else

// Without pxlib (Windows) nothing writes a primary index: a keyed table can
// be read but not written or made.
TableError NoIndexWriter(const std::string& what)
{
    return TableError(what + "this build of Tellaro has no writer for Paradox primary indexes");
}

#endif

std::size_t TableNameOffset(const paradox::Header& h)
{
    const std::size_t fieldsAt = h.version >= 5 ? 0x78 : 0x58;
    return fieldsAt + 2 * h.fields.size() + 4 + 4 * h.fields.size();
}

} // namespace

std::uint64_t ParadoxTable::Hash(std::string_view bytes)
{
    // FNV's constants, multiplied in per 8-byte word and folded (then the
    // bytes left one by one): one multiplication per word instead of per
    // byte, so a large table hashes in a few milliseconds.
    std::uint64_t h = 1469598103934665603ULL ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        h ^= word;
        h *= 1099511628211ULL;
        h ^= h >> 32;
    }
    for (; i < bytes.size(); ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 1099511628211ULL;
    }
    return h;
}

ParadoxTable ParadoxTable::Load(const std::string& dataPath, const std::string& indexPath,
    const std::string& dataLabel, const std::string& indexLabel)
{
    // The file is read once; the records come from the very bytes that were
    // checked, even when the file is replaced meanwhile.
    const HeldFile file = HeldFile::Open(dataPath, dataLabel);
    std::string bytes;
    try {
        bytes = file.ReadAll();
    } catch (const FileError& e) {
        throw TableError(dataLabel + " cannot be read: " + e.what());
    }
    paradox::Header header = paradox::CheckDataFile(bytes, dataLabel);
    ParadoxTable t;
    t.Build(bytes.substr(0, static_cast<std::size_t>(header.headerSize)), header, dataLabel);
    t.m_sourceHash = Hash(bytes);
    if (t.IsKeyed() && !indexPath.empty()) {
        const std::vector<paradox::FieldDesc> keys(
            header.fields.begin(), header.fields.begin() + header.keyFields);
        paradox::CheckIndexFile(ReadWholeFile(indexPath, indexLabel), indexLabel, keys);
    }
    t.m_records = paradox::ReadRecords(bytes, header, dataLabel);
    return t;
}

void ParadoxTable::Build(std::string headerBytes, paradox::Header header, const std::string& label)
{
    m_headerBytes = std::move(headerBytes);
    m_header = std::move(header);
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

std::string ParadoxTable::DataFileBytes() const
{
    const int recordSize = m_header.recordSize;
    const int blockSize = m_header.blockSize;
    const int capacity = (blockSize - static_cast<int>(paradox::BlockHeaderSize)) / recordSize;
    const std::size_t count = m_records.size();
    const std::size_t blocks
        = (count + static_cast<std::size_t>(capacity) - 1) / static_cast<std::size_t>(capacity);
    if (blocks > 0xFFFF)
        throw TableError("The phone book cannot hold " + std::to_string(count) + " records");

    std::string out = m_headerBytes;
    using namespace paradox;
    Put32(out, OffNumRecords, static_cast<std::uint32_t>(count));
    Put16(out, OffUsedBlocks, static_cast<std::uint16_t>(blocks));
    Put16(out, OffFileBlocks, static_cast<std::uint16_t>(blocks));
    Put16(out, OffFirstBlock, static_cast<std::uint16_t>(blocks > 0 ? 1 : 0));
    Put16(out, OffLastBlock, static_cast<std::uint16_t>(blocks));
    Put16(out, OffFirstFreeBlock, 0);
    Put32(out, OffAutoInc, static_cast<std::uint32_t>(m_header.autoInc));

    const std::size_t start = out.size();
    out.resize(start + blocks * static_cast<std::size_t>(blockSize), '\0');
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t first = b * static_cast<std::size_t>(capacity);
        const std::size_t n = std::min(static_cast<std::size_t>(capacity), count - first);
        const std::size_t pos = start + b * static_cast<std::size_t>(blockSize);
        Put16(out, pos, static_cast<std::uint16_t>(b + 1 < blocks ? b + 2 : 0));
        Put16(out, pos + 2, static_cast<std::uint16_t>(b));
        Put16(out, pos + 4,
            static_cast<std::uint16_t>(static_cast<std::int16_t>((static_cast<int>(n) - 1) * recordSize)));
        for (std::size_t r = 0; r < n; ++r)
            std::memcpy(out.data() + pos + BlockHeaderSize + r * static_cast<std::size_t>(recordSize),
                m_records[first + r].data(), static_cast<std::size_t>(recordSize));
    }
    return out;
}

std::string ParadoxTable::IndexFileBytes(const std::string& dataBytes) const
{
    const std::string what = "Cannot write the primary index: ";
#ifndef TELLARO_WITH_PXLIB
    (void)dataBytes;
    throw NoIndexWriter(what);
#else
    // pxlib reads the data file record by record: from memory, not with a
    // seek and a read for each.
    std::string dataCopy = dataBytes;
    FilePtr data(::fmemopen(dataCopy.data(), dataCopy.size(), "rb"));
    if (!data)
        throw TableError(what + ErrnoText(errno));
    PxDoc dataDoc;
    if (dataDoc.Px().open_fp(dataDoc.Get(), data.get()) < 0)
        throw TableError(what + dataDoc.LastError());
    dataDoc.SetOpen();

    // pxlib writes through a FILE: a scratch file, whose bytes are then
    // written beside the table like any other file.
    FilePtr index(std::tmpfile());
    if (!index)
        throw TableError(what + ErrnoText(errno));
    {
        PxDoc indexDoc;
        pxdoc_t* x = indexDoc.Get();
        const int keys = m_header.keyFields;
        auto* fields = static_cast<pxfield_t*>(
            x->malloc(x, sizeof(pxfield_t) * static_cast<std::size_t>(keys), "keys"));
        if (fields == nullptr)
            throw TableError(what + "out of memory");
        for (int i = 0; i < keys; ++i) {
            const paradox::FieldDesc& d = m_header.fields[static_cast<std::size_t>(i)];
            fields[i].px_fname = indexDoc.Px().strdup(x, d.name.c_str());
            fields[i].px_ftype = static_cast<char>(d.type);
            fields[i].px_flen = d.size;
            fields[i].px_fdc = 0;
        }
        if (indexDoc.Px().create_fp(x, fields, keys, index.get(), pxfFileTypPrimIndex) < 0)
            throw TableError(what + indexDoc.LastError());
        indexDoc.SetOpen();
        if (indexDoc.Px().write_primary_index(dataDoc.Get(), x) < 0)
            throw TableError(what + indexDoc.LastError());
    } // pxlib writes the final header when the document closes

    // pxlib leaves one header byte uninitialised and writes its own sort
    // order: give the index the table's.
    std::string bytes = ReadScratchFile(index.get(), what);
    if (bytes.size() < 0x58)
        throw TableError(what + "the written file is too short");
    bytes[paradox::OffRefIntegrity] = '\0';
    bytes[paradox::OffSortOrder] = m_headerBytes[paradox::OffSortOrder];
    return bytes;
#endif
}

void ParadoxTable::Verify(const std::string& dataPath, const std::string& indexPath,
    const std::string& dataLabel, const std::string& indexLabel) const
{
    const std::string what = "The new " + dataLabel + " did not read back right: ";
    ParadoxTable back = Load(dataPath, indexPath, dataLabel, indexLabel);
    if (back.m_records.size() != m_records.size())
        throw TableError(what + "it holds " + std::to_string(back.m_records.size()) + " records instead of "
            + std::to_string(m_records.size()));
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (back.m_records[i] != m_records[i])
            throw TableError(what + "record " + std::to_string(i + 1) + " differs");
    if (back.m_header.autoInc != m_header.autoInc || back.m_headerBytes.size() != m_headerBytes.size())
        throw TableError(what + "its header differs");
    if (!IsKeyed())
        return;

    // The index from its root down: one entry per data block, in order, with
    // the block's first key and record count. pxlib's writer stops at two
    // levels; a table too large for that would get an index that leaves
    // records out.
    {
        const std::string bytes = ReadWholeFile(indexPath, indexLabel);
        const std::vector<paradox::FieldDesc> keys(
            m_header.fields.begin(), m_header.fields.begin() + m_header.keyFields);
        const paradox::Header ih = paradox::CheckIndexFile(bytes, indexLabel, keys);
        const std::vector<paradox::IndexLeaf> leaves = paradox::ReadIndexLeaves(bytes, ih, indexLabel);
        const std::size_t capacity = static_cast<std::size_t>(
            (m_header.blockSize - static_cast<int>(paradox::BlockHeaderSize)) / m_header.recordSize);
        const std::size_t blocks = (m_records.size() + capacity - 1) / capacity;
        if (leaves.size() != blocks) {
            if (leaves.size() < blocks)
                throw TableError("The primary index cannot hold " + std::to_string(m_records.size())
                    + " records with this table's block size; the table was "
                      "left unchanged");
            throw TableError(what + "the primary index lists " + std::to_string(leaves.size())
                + " blocks instead of " + std::to_string(blocks));
        }
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::size_t first = b * capacity;
            const std::size_t count = std::min(capacity, m_records.size() - first);
            if (leaves[b].block != static_cast<int>(b + 1) || leaves[b].records != static_cast<int>(count)
                || leaves[b].key != Key(m_records[first]))
                throw TableError(
                    what + "the primary index entry for block " + std::to_string(b + 1) + " is wrong");
        }
    }

#ifdef TELLARO_WITH_PXLIB
    // The index, read by pxlib: its lowest level must count every record.
    FilePtr f(std::fopen(indexPath.c_str(), "rb"));
    if (!f)
        throw TableError(what + "the primary index cannot be opened");
    PxDoc doc;
    if (doc.Px().open_fp(doc.Get(), f.get()) < 0)
        throw TableError(what + "the primary index cannot be read: " + doc.LastError());
    doc.SetOpen();
    if (doc.Px().read_primary_index(doc.Get()) < 0)
        throw TableError(what + "the primary index cannot be read: " + doc.LastError());
    const auto* entries = static_cast<const pxpindex_t*>(doc.Get()->px_data);
    const int n = doc.Get()->px_datalen;
    std::uint64_t counted = 0;
    for (int i = 0; i < n && entries != nullptr; ++i)
        if (entries[i].level == 1)
            counted += static_cast<std::uint64_t>(entries[i].numrecords);
    // pxlib does not free the keys it read.
    for (int i = 0; i < n && entries != nullptr; ++i)
        doc.Get()->free(doc.Get(), entries[i].data);
    if (counted != m_records.size())
        throw TableError(what + "the primary index counts " + std::to_string(counted) + " records instead of "
            + std::to_string(m_records.size()));
#endif
}

ParadoxTable ParadoxTable::NewAlphaTable(
    const std::vector<std::pair<std::string, int>>& fieldList, int keyFields, const std::string& tableName)
{
#ifndef TELLARO_WITH_PXLIB
    (void)fieldList;
    (void)keyFields;
    (void)tableName;
    throw NoIndexWriter("Cannot make a new table: ");
#else
    // pxlib makes the header through a FILE: a scratch file.
    FilePtr f(std::tmpfile());
    if (!f)
        throw TableError("Cannot make a new table: " + ErrnoText(errno));
    {
        PxDoc doc;
        pxdoc_t* d = doc.Get();
        const int count = static_cast<int>(fieldList.size());
        auto* fields = static_cast<pxfield_t*>(
            d->malloc(d, sizeof(pxfield_t) * static_cast<std::size_t>(count), "fields"));
        if (fields == nullptr)
            throw TableError("Cannot make a new table: out of memory");
        for (int i = 0; i < count; ++i) {
            fields[i].px_fname = doc.Px().strdup(d, fieldList[static_cast<std::size_t>(i)].first.c_str());
            fields[i].px_ftype = paradox::TypeAlpha;
            fields[i].px_flen = fieldList[static_cast<std::size_t>(i)].second;
            fields[i].px_fdc = 0;
        }
        if (doc.Px().create_fp(d, fields, count, f.get(), pxfFileTypIndexDB) < 0)
            throw TableError("Cannot make a new table: " + doc.LastError());
        doc.SetOpen();
        doc.Px().set_value(d, "numprimkeys", static_cast<float>(keyFields));
        doc.Px().set_tablename(d, tableName.c_str());
    }
    std::string bytes = ReadScratchFile(f.get(), "Cannot make a new table: ");
    if (bytes.size() < 0x80)
        throw TableError("Cannot make a new table: pxlib wrote a short header");
    using namespace paradox;
    bytes[OffRefIntegrity] = '\0';
    bytes[OffSortOrder] = '\0'; // byte order ("ascii")
    Put16(bytes, OffCodePage, 1252);
    bytes[OffMaxTableSize] = static_cast<char>(NewTableBlockKilobytes);
    Header header = CheckDataFile(bytes, tableName);
    bytes.resize(static_cast<std::size_t>(header.headerSize));
    const std::size_t nameAt = TableNameOffset(header);
    const std::size_t room = header.version >= 12 ? 261 : 79;
    if (tableName.size() + 1 + sizeof TellaroMark > room)
        throw TableError("Cannot make a new table: the table name is too long");
    std::memset(bytes.data() + nameAt, 0, room);
    std::memcpy(bytes.data() + nameAt, tableName.data(), tableName.size());
    std::memcpy(bytes.data() + nameAt + tableName.size() + 1, TellaroMark, sizeof TellaroMark - 1);
    header = CheckDataFile(bytes, tableName);
    header.codePage = 1252;
    ParadoxTable t;
    t.Build(bytes, header, tableName);
    return t;
#endif
}

} // namespace tellaro::db

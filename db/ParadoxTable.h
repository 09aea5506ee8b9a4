#pragma once

#include "db/CodePage.h"
#include "db/FieldInfo.h"
#include "db/ParadoxFormat.h"
#include "db/RecordList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro::db {

// A Paradox table held in memory: its header (kept as the template for every
// rewrite, so that version, code page, sort order, table name and field names
// stay as they were), its fields and its raw records in file order.
//
// Reading checks the data file (ParadoxFormat.h) and takes the raw records
// from the checked bytes itself, in the order pxlib would give them. Writing
// builds the data file from the kept header and full blocks, and the primary
// index of that layout (ParadoxWriter.h), with as many levels as it needs.
class ParadoxTable
{
public:
    // Reads the data file; for a keyed table also checks indexPath when it is
    // not empty. Labels name the files in messages ("VQ.DB").
    static ParadoxTable Load(const std::string& dataPath, const std::string& indexPath,
        const std::string& dataLabel, const std::string& indexLabel);

    // A new, empty, keyed Paradox 7 table of alpha fields (name, size), keyed
    // on the first keyFields of them, in code page 1252, with 16K blocks;
    // tableName is stored in its header followed by a mark that tells
    // Tellaro the table is its own. Throws TableError when a name does not fit.
    static ParadoxTable NewAlphaTable(
        const std::vector<std::pair<std::string, int>>& fields, int keyFields, const std::string& tableName);

    const std::vector<FieldInfo>& Fields() const { return m_fields; }
    // Index of the field of that name (ASCII letters in any case, as Paradox
    // compares field names), -1 when none.
    int FindField(std::string_view name) const;
    const std::vector<paradox::FieldDesc>& Descs() const { return m_header.fields; }
    int RecordSize() const { return m_header.recordSize; }
    int KeyFieldCount() const { return m_header.keyFields; }
    int KeyBytes() const { return m_keyBytes; }
    bool IsKeyed() const { return m_header.keyFields > 0; }
    const CodePage& Codes() const { return *m_codePage; }
    int FieldOffset(int field) const { return m_offsets[static_cast<std::size_t>(field)]; }
    int AutoIncField() const { return m_autoIncField; }
    std::int32_t AutoInc() const { return m_header.autoInc; }
    void SetAutoInc(std::int32_t value) { m_header.autoInc = value; }
    int BlockSize() const { return m_header.blockSize; }
    // Records a full data block holds.
    int RecordsPerBlock() const;
    int Version() const { return m_header.version; }
    // True when the header carries the mark of a table Tellaro made.
    bool MadeByTellaro() const;
    // ContentHash of the data file as it was read or last written.
    std::uint64_t SourceHash() const { return m_sourceHash; }
    void SetSourceHash(std::uint64_t hash) { m_sourceHash = hash; }

    RecordList& Records() { return m_records; }
    const RecordList& Records() const { return m_records; }
    std::string_view FieldBytes(std::string_view record, int field) const;
    std::string FieldText(int record, int field) const;
    // The key part of a record (the first KeyBytes() bytes).
    std::string_view Key(std::string_view record) const
    {
        return record.substr(0, static_cast<std::size_t>(m_keyBytes));
    }

    // The complete data file for the records held now: the header, then
    // full blocks of records in order, handed to `piece` a few blocks at a
    // time. Throws TableError when the records need more blocks than a file
    // can number.
    void WriteDataFile(const std::function<void(std::string_view)>& piece) const;
    // The same in one string.
    std::string DataFileBytes() const;
    // The primary index file for the data file DataFileBytes gives. Keyed
    // tables only. Throws TableError when the key is too long for the block
    // size to index this many blocks (paradox::PrimaryIndexFile).
    std::string IndexFileBytes() const;

private:
    ParadoxTable() = default;
    void Build(std::string headerBytes, paradox::Header header, const std::string& label);

    std::string m_headerBytes;
    paradox::Header m_header;
    std::vector<FieldInfo> m_fields;
    std::vector<int> m_offsets;
    int m_keyBytes = 0;
    int m_autoIncField = -1;
    const CodePage* m_codePage = nullptr;
    RecordList m_records;
    std::uint64_t m_sourceHash = 0;
};

} // namespace tellaro::db

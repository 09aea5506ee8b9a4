#pragma once

#include "db/FieldInfo.h"
#include "db/PhoneBookFiles.h"
#include "db/TableEdit.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro::db {

class ParadoxTable;

// The phone book "VQ.DB" with its primary index "VQ.PX": a Paradox table
// (3.0 to 7.0, keyed or not) read completely into memory when it is opened.
// Reading a record never touches the files.
//
// Every change rewrites the whole table (PhoneBookFiles): the new data file
// and primary index are written to temporary files in the same folder,
// flushed, and only then renamed over the old pair. A failure at any step
// leaves the old files byte for byte, and the records in memory as they
// were, and throws TableError with the reason. Fields other than the alpha fields being
// changed keep their bytes on every rewrite. Before the first rewrite of a
// table Tellaro did not create, the original files are copied to
// "VQ.DB.orig" / "VQ.PX.orig" (and ".MB.orig" for a memo file); an existing
// copy is never overwritten.
//
// Keyed tables keep their records in key order (bytes compared as stored)
// and their keys unique; their primary index has as many levels as the
// table needs, whatever its block size. Only a key so long that an index
// block cannot hold two of it ends a table at one data block: TableError
// says so and the files stay.
//
// Writers lock the file "VQ.tellaro.lock" in the folder (flock, waited for at
// most about ten seconds); readers take it shared. When the files on disk changed
// since they were read or written (another program wrote them: the data
// file's bytes no longer hash to the value they had), the change is made again
// on the fresh table (TableEdit.h): an insert is added, an update or delete finds its record
// by its unchanged bytes, and is refused with TableError ("The record was
// changed by another user") when that record is no longer there as it was.
// The in-memory records are then those of the fresh table.
//
// All errors are tellaro::Error subclasses (TableErrors.h) with UTF-8
// messages; nothing is cut, emptied or half-written.
class PhoneBookTable
{
public:
    static constexpr const char* NameFieldName = "Name";
    static constexpr const char* NumberFieldName = "Number";
    // Sizes of the fields of a table made by Create.
    static constexpr int CreatedNameLength = 40;
    static constexpr int CreatedNumberLength = 25;

    // Opens "VQ.DB" and "VQ.PX" in folder (a path that ends with a separator,
    // or not). Every file is checked before it is read; a damaged file, or a
    // table without a `Name` or `Number` field, throws TableError naming the
    // file or field and the reason. Opens read-only when the files or the
    // folder cannot be written. A keyed table whose "VQ.PX" is not there is
    // read from "VQ.DB" alone (IndexMissing); its next write makes the index
    // again.
    static std::unique_ptr<PhoneBookTable> Open(const std::string& folder);

    // Makes the primary index "VQ.PX" again from "VQ.DB" alone, for a table
    // whose index is missing, damaged or made for other data: the table is
    // read without it and written again, data file and index, as every
    // change writes them (with the copies of the originals of a table
    // Tellaro did not make). False, with nothing written, for a table
    // without a key, which has no index. Throws TableError as Open and a
    // change do.
    static bool Reindex(const std::string& folder);

    // Makes a new, empty table in folder: `Name` A40 and `Number` A25, keyed
    // on both (so two entries may share a name), code page 1252, Paradox 7,
    // 16K blocks (100,000 entries need 399 and an index of two levels). Keys
    // are ordered by their bytes. Throws TableError when
    // "VQ.DB" or "VQ.PX" already exists there.
    static void Create(const std::string& folder);

    ~PhoneBookTable();
    PhoneBookTable(const PhoneBookTable&) = delete;
    PhoneBookTable& operator=(const PhoneBookTable&) = delete;

    // The folder, ending with a separator.
    const std::string& Folder() const;

    const std::vector<FieldInfo>& Fields() const;
    int FieldCount() const;
    const FieldInfo& Field(int field) const;
    // Index of the field of that name (ASCII letters in any case, as Paradox
    // compares field names), -1 when none.
    int FindField(std::string_view name) const;

    int RecordCount() const;
    // Display text (UTF-8) of one field of one record, from memory. Alpha
    // text decoded by the code page; numbers, dates, times, logicals as text;
    // memos and blobs shown by what they hold ("(Memo)", "(Blob)"...); an
    // empty value gives the empty text.
    std::string FieldText(int record, int field) const;

    // True when the table was opened read-only (files or folder not writable).
    bool IsReadOnly() const;
    // True when the table is keyed and "VQ.PX" is not there now.
    bool IndexMissing() const;
    // True when the table has a primary key (records are kept in key order,
    // keys are unique).
    bool IsKeyed() const;
    // The Windows code page the table's text is stored in (437, 850, 1252...).
    int CodePage() const;

    int NameField() const;
    int NumberField() const;
    int NameLength() const;
    int NumberLength() const;
    // Characters an alpha field holds; 0 for fields that cannot be edited.
    int MaxLength(int field) const;

    // Throws FieldValueError when text cannot be stored in the field as it
    // is: "This field cannot be edited here", a text longer than the field
    // ("'%s' is too long for field '%s' (at most %d characters)"), or a
    // character the code page lacks.
    void CheckFieldText(int field, std::string_view utf8) const;

    // Adds a record. In a keyed table its place follows from its key and a
    // key that is already there throws KeyViolation ("Key violation"); in a
    // table without key it goes before position (RecordCount() appends).
    // Returns the new record's index.
    int InsertRecord(int position, const FieldChanges& values);
    // Adds many records with one rewrite, all or none: a text a field cannot
    // hold or a key that is taken (by the table or another new record)
    // throws for the first such record, with its label (labels[i], else
    // "Record <i+1>") in front of the message, and nothing is written. In a
    // table without key they go after the last record.
    void InsertRecords(const std::vector<FieldChanges>& records, const std::vector<std::string>& labels = {});
    // Changes fields of a record; returns its index afterwards (a key change
    // can move it). Throws KeyViolation as above.
    int UpdateRecord(int record, const FieldChanges& changes);
    void DeleteRecord(int record);
    // Reads the table from disk again (another program may have changed it).
    void Reload();
    // Counts the times the records in memory were replaced (a write, a
    // reload, or a fresh read because another program had changed the
    // files): a holder of record indexes compares it to know they moved.
    std::uint64_t Generation() const;

private:
    explicit PhoneBookTable(const std::string& folder);
    // Throws TableError when the table has no `Name` or no `Number` field.
    static void CheckPhoneBookFields(const ParadoxTable& table);
    // Makes the table read from disk the one held, with its Name and Number fields.
    void Hold(ParadoxTable table);
    // Throws DatasetStateError ("There is no record 7") for a record the
    // table does not hold.
    void CheckRecord(int record) const;
    // Makes the change under the write lock, on the table as it is on disk,
    // and writes it; returns what ApplyEdit returns.
    std::optional<int> Commit(const TableEdit& edit);

    PhoneBookFiles m_files;
    std::unique_ptr<ParadoxTable> m_table;
    bool m_readOnly = false;
    int m_nameField = -1;
    int m_numberField = -1;
    std::uint64_t m_generation = 0;
};

} // namespace tellaro::db

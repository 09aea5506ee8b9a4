#include "db/PhoneBookTable.h"

#include "db/ParadoxTable.h"
#include "db/TableErrors.h"

namespace tellaro::db {

PhoneBookTable::PhoneBookTable(const std::string& folder)
    : m_files(folder)
{ }

PhoneBookTable::~PhoneBookTable() = default;

std::unique_ptr<PhoneBookTable> PhoneBookTable::Open(const std::string& folder)
{
    std::unique_ptr<PhoneBookTable> table(new PhoneBookTable(folder));
    table->Hold(table->m_files.Read());
    table->m_readOnly = table->m_files.IsReadOnly();
    return table;
}

void PhoneBookTable::Create(const std::string& folder)
{
    const PhoneBookFiles files(folder);
    const FileLock lock = files.LockForWriting();
    ParadoxTable table = ParadoxTable::NewAlphaTable(
        { { NameFieldName, CreatedNameLength }, { NumberFieldName, CreatedNumberLength } }, 2,
        PhoneBookFiles::DataFileName);
    files.Create(table);
}

bool PhoneBookTable::Reindex(const std::string& folder)
{
    const PhoneBookFiles files(folder);
    const FileLock lock = files.LockForWriting();
    files.RemoveLeftovers();
    ParadoxTable table = files.ReadDataFileLocked();
    CheckPhoneBookFields(table);
    if (!table.IsKeyed())
        return false;
    // The data file is written again with the index: an index describes the
    // data blocks as they lie, and a table another program wrote may lay
    // them out otherwise than Tellaro's writer.
    files.Replace(table);
    return true;
}

void PhoneBookTable::CheckPhoneBookFields(const ParadoxTable& table)
{
    for (const char* field : { NameFieldName, NumberFieldName })
        if (table.FindField(field) < 0)
            throw TableError(
                std::string(PhoneBookFiles::DataFileName) + " has no field named \"" + field + "\"");
}

void PhoneBookTable::Hold(ParadoxTable table)
{
    CheckPhoneBookFields(table);
    const int name = table.FindField(NameFieldName);
    const int number = table.FindField(NumberFieldName);
    m_table = std::make_unique<ParadoxTable>(std::move(table));
    m_nameField = name;
    m_numberField = number;
}

std::optional<int> PhoneBookTable::Commit(const TableEdit& edit)
{
    if (m_readOnly)
        throw DatasetStateError(ReadOnlyDatasetText);
    const FileLock lock = m_files.LockForWriting();
    m_files.RemoveLeftovers();
    // Another program may have written the table since it was read: the
    // change is then made to the table as it is now.
    if (m_files.ChangedSince(m_table->SourceHash())) {
        ParadoxTable fresh = m_files.ReadLocked();
        if (fresh.FindField(NameFieldName) < 0 || fresh.FindField(NumberFieldName) < 0
            || fresh.Fields().size() != m_table->Fields().size())
            throw TableError("The phone book was changed by another program in a way Tellaro cannot follow");
        Hold(std::move(fresh));
        ++m_generation;
    }
    // The change is made in place and taken back when the files cannot be
    // written: a copy of a large table for every change would cost more
    // than writing it.
    EditUndo undo;
    const std::optional<int> index = ApplyEdit(*m_table, edit, &undo);
    if (!index)
        return std::nullopt;
    try {
        m_files.Replace(*m_table);
    } catch (...) {
        UndoEdit(*m_table, undo);
        throw;
    }
    ++m_generation;
    return index;
}

const std::string& PhoneBookTable::Folder() const
{
    return m_files.Folder();
}

const std::vector<FieldInfo>& PhoneBookTable::Fields() const
{
    return m_table->Fields();
}

int PhoneBookTable::FieldCount() const
{
    return static_cast<int>(Fields().size());
}

const FieldInfo& PhoneBookTable::Field(int field) const
{
    return Fields().at(static_cast<std::size_t>(field));
}

int PhoneBookTable::FindField(std::string_view name) const
{
    return m_table->FindField(name);
}

int PhoneBookTable::RecordCount() const
{
    return static_cast<int>(m_table->Records().size());
}

std::string PhoneBookTable::FieldText(int record, int field) const
{
    if (record < 0 || record >= RecordCount() || field < 0 || field >= FieldCount())
        return {};
    return m_table->FieldText(record, field);
}

bool PhoneBookTable::IsReadOnly() const
{
    return m_readOnly;
}

bool PhoneBookTable::IndexMissing() const
{
    return m_files.IndexMissing(*m_table);
}

bool PhoneBookTable::IsKeyed() const
{
    return m_table->IsKeyed();
}

int PhoneBookTable::CodePage() const
{
    return m_table->Codes().Number();
}

int PhoneBookTable::NameField() const
{
    return m_nameField;
}

int PhoneBookTable::NumberField() const
{
    return m_numberField;
}

int PhoneBookTable::NameLength() const
{
    return MaxLength(m_nameField);
}

int PhoneBookTable::NumberLength() const
{
    return MaxLength(m_numberField);
}

int PhoneBookTable::MaxLength(int field) const
{
    if (field < 0 || field >= FieldCount())
        return 0;
    const FieldInfo& f = Field(field);
    return f.editable ? f.size : 0;
}

void PhoneBookTable::CheckFieldText(int field, std::string_view utf8) const
{
    db::CheckFieldText(*m_table, field, utf8);
}

int PhoneBookTable::InsertRecord(int position, const FieldChanges& values)
{
    for (const auto& [field, text] : values)
        CheckFieldText(field, text);
    return *Commit(InsertEdit { position, values });
}

void PhoneBookTable::InsertRecords(
    const std::vector<FieldChanges>& records, const std::vector<std::string>& labels)
{
    if (!records.empty())
        Commit(InsertManyEdit { records, labels });
}

void PhoneBookTable::CheckRecord(int record) const
{
    if (record < 0 || record >= RecordCount())
        throw DatasetStateError("There is no record " + std::to_string(record + 1));
}

int PhoneBookTable::UpdateRecord(int record, const FieldChanges& changes)
{
    CheckRecord(record);
    for (const auto& [field, text] : changes)
        CheckFieldText(field, text);
    return *Commit(
        UpdateEdit { record, std::string(m_table->Records()[static_cast<std::size_t>(record)]), changes });
}

void PhoneBookTable::DeleteRecord(int record)
{
    CheckRecord(record);
    Commit(DeleteEdit { record, std::string(m_table->Records()[static_cast<std::size_t>(record)]) });
}

void PhoneBookTable::Reload()
{
    Hold(m_files.Read());
    m_readOnly = m_files.IsReadOnly();
    ++m_generation;
}

std::uint64_t PhoneBookTable::Generation() const
{
    return m_generation;
}

} // namespace tellaro::db

#pragma once

#include "db/FieldInfo.h"
#include "db/RecordList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tellaro::db {

class ParadoxTable;

// The changes a phone book's records can take, made in memory. A change is
// kept as given so that it can be made again on a fresh copy of the table
// when another program wrote the files since they were read: that is how a
// change made elsewhere is merged.

// A new record. In a table without key it goes before `position`
// (the record count appends).
struct InsertEdit
{
    int position = 0;
    FieldChanges values;
};

// Many new records, all or none. labels[i] names record i in a message
// ("Record <i+1>" when there is no label).
struct InsertManyEdit
{
    std::vector<FieldChanges> records;
    std::vector<std::string> labels;
};

// Changes fields of the record at `record` whose bytes were `original`.
struct UpdateEdit
{
    int record = 0;
    std::string original;
    FieldChanges changes;
};

// Deletes the record at `record` whose bytes were `original`.
struct DeleteEdit
{
    int record = 0;
    std::string original;
};

using TableEdit = std::variant<InsertEdit, InsertManyEdit, UpdateEdit, DeleteEdit>;

// What ApplyEdit changed, kept so that UndoEdit can take it back when the
// files cannot be written: the autoincrement value before, the record the
// edit put in (where it stands now) and the one it took out (where it stood,
// and its bytes). A change of many records keeps all records as they were.
struct EditUndo
{
    std::int32_t autoInc = 0;
    std::optional<std::size_t> added;
    std::optional<std::size_t> removedAt;
    std::string removed;
    std::optional<RecordList> records;
};

// Makes the change to table's records (and its autoincrement value), in
// place. Returns the index of the changed or new record afterwards (a key
// change moves a record; for many records, the last index), -1 for a delete,
// and nothing when there was nothing to do (a delete of a record that is no
// longer there as it was). When `undo` is given, it receives what UndoEdit
// needs to take the change back.
//
// Keyed tables keep their records in key order (bytes compared as stored) and
// their keys unique: a key that is taken throws KeyViolation ("Key
// violation"). An update finds its record by its original bytes (at its index
// first), and throws TableError when it is no longer there as it was ("The
// record was changed or deleted by another user..."). A text a field cannot
// hold throws FieldValueError (CheckFieldText); InsertManyEdit puts the
// record's label in front of the message of the first record that fails. On
// any error the table is left as it was.
std::optional<int> ApplyEdit(ParadoxTable& table, const TableEdit& edit, EditUndo* undo = nullptr);

// Takes back a change ApplyEdit made, given what it left in `undo`; the
// table must not have been changed since.
void UndoEdit(ParadoxTable& table, EditUndo& undo);

// Throws FieldValueError when text cannot be stored in the field as it is:
// "This field cannot be edited here", a text longer than the field ("'%s' is
// too long for field '%s' (at most %d characters)"), a control character
// (below 0x20, or 0x7F) or a character the code page lacks.
void CheckFieldText(const ParadoxTable& table, int field, std::string_view utf8);

} // namespace tellaro::db

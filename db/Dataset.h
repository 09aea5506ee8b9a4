#pragma once

#include "db/PhoneBookTable.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tellaro::db {

enum class DatasetState
{
    Inactive, // no table open
    Browse, // moving through the records, no edit open
    Edit, // the current record is being changed
    Insert, // a new record is being made (not yet in the table)
};

enum class DatasetEvent
{
    RecordChanged, // the current row moved
    DataChanged, // a field of the current row changed (typed, posted, cancelled)
    StateChanged, // State() changed
    LayoutChanged, // rows or fields changed: open, close, insert, delete, post, refresh
};

// The phone book as the window's controls see it: one current record shared
// by the grid, the navigator bar and the edit fields, with an edit buffer.
//
// Rows: RowCount() is RecordCount() plus the pending row while in Insert; the
// pending row stands at CurrentRow(). RowText(row, field) is what the grid
// shows, with the open edit in the current row.
//
// Moving to another row (First, Prior, Next, Last, MoveTo, Insert, Append,
// Refresh) posts an open edit first; a failed post keeps the edit open and
// throws, and the current row stays. Changing a field from Browse opens an
// edit (automatic editing); on an empty table it opens an insert.
//
// Errors are tellaro::Error subclasses (TableErrors.h) with UTF-8 messages.
// Listeners are called after the change, on the caller's thread; a listener
// must not throw.
class Dataset
{
public:
    using Listener = std::function<void(DatasetEvent)>;

    Dataset();
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    // Opens the phone book "VQ.DB" of folder (the program folder). Throws on
    // failure and stays Inactive.
    void Open(const std::string& folder);
    // Takes an open table (tests, the tool).
    void Open(std::unique_ptr<PhoneBookTable> table);
    // Closes the table; an open edit or insert is discarded, not posted.
    void Close();
    // Discards an open edit or insert without posting (the program ends).
    void DiscardOnClose();

    bool Active() const;
    DatasetState State() const;
    // The open table, nullptr while Inactive.
    const PhoneBookTable* Table() const;

    // Field list of the open table (empty while Inactive).
    int FieldCount() const;
    const FieldInfo& Field(int field) const;
    int NameField() const; // -1 while Inactive
    int NumberField() const; // -1 while Inactive
    int NameLength() const; // 0 while Inactive
    int NumberLength() const; // 0 while Inactive
    int MaxLength(int field) const; // 0 for fields that cannot be edited

    int RecordCount() const; // records in the table
    int RowCount() const; // rows shown: records plus the pending new one
    int CurrentRow() const; // -1 when there is no row
    bool IsEmpty() const; // no rows at all
    bool AtFirst() const; // no row before the current one
    bool AtLast() const; // no row after the current one
    bool CanModify() const; // active and not read-only
    bool Modified() const; // the open edit changed a field

    void First();
    void Prior();
    void Next();
    void Last();
    void MoveTo(int row);
    // Opens a new record before the current row (Insert) or after the last
    // record (Append). In a keyed table it takes its place by key when posted.
    void Insert();
    void Append();
    // Deletes the current record (asks nothing); in Insert it drops the new
    // record, in Edit it drops the edit and deletes the record.
    void Delete();
    void Edit();
    void Post();
    void Cancel();
    // Posts an open edit, reads the table from disk again and keeps the
    // current record where it is still there.
    void Refresh();

    // Text of a field of the current record, with the open edit; the empty
    // text when there is no current row.
    std::string FieldText(int field) const;
    // Text of a field of any row, as the grid shows it.
    std::string RowText(int row, int field) const;
    // Sets a field of the current record, opening an edit from Browse. Throws
    // FieldValueError (nothing changes) when the field cannot hold the text.
    void SetFieldText(int field, std::string_view utf8);

    // Returns an id for Unsubscribe.
    int Subscribe(Listener listener);
    void Unsubscribe(int id);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace tellaro::db

#include "db/Dataset.h"

#include "db/TableErrors.h"

#include <algorithm>
#include <map>
#include <vector>

namespace tellaro::db {

class Dataset::Impl
{
public:
    std::unique_ptr<PhoneBookTable> table;
    DatasetState state = DatasetState::Inactive;
    int current = -1; // record index in Browse and Edit; the pending row in Insert
    int returnRow = -1; // the row to go back to when an insert is cancelled
    FieldChanges changes; // the open edit or insert
    std::map<int, Listener> listeners;
    int nextId = 1;

    void Notify(std::initializer_list<DatasetEvent> events)
    {
        // A copy: a listener may subscribe or unsubscribe while it is called.
        const std::map<int, Listener> copy = listeners;
        for (DatasetEvent e : events)
            for (const auto& [id, listener] : copy)
                if (listener)
                    listener(e);
    }

    int Records() const { return table ? table->RecordCount() : 0; }
    int Rows() const { return Records() + (state == DatasetState::Insert ? 1 : 0); }

    void CheckActive() const
    {
        if (state == DatasetState::Inactive)
            throw DatasetStateError(ClosedDatasetText);
    }

    void CheckModify() const
    {
        CheckActive();
        if (table->IsReadOnly())
            throw DatasetStateError(ReadOnlyDatasetText);
    }

    std::string PendingText(int field) const
    {
        const auto it = changes.find(field);
        return it != changes.end() ? it->second : std::string();
    }
};

Dataset::Dataset()
    : m_impl(std::make_unique<Impl>())
{ }

Dataset::~Dataset() = default;

void Dataset::Open(const std::string& folder)
{
    Open(PhoneBookTable::Open(folder));
}

void Dataset::Open(std::unique_ptr<PhoneBookTable> table)
{
    if (!table)
        throw DatasetStateError(ClosedDatasetText);
    if (Active())
        Close();
    m_impl->table = std::move(table);
    m_impl->state = DatasetState::Browse;
    m_impl->current = m_impl->table->RecordCount() > 0 ? 0 : -1;
    m_impl->changes.clear();
    m_impl->Notify({ DatasetEvent::LayoutChanged, DatasetEvent::StateChanged, DatasetEvent::RecordChanged });
}

void Dataset::Close()
{
    if (!Active())
        return;
    m_impl->changes.clear();
    m_impl->table.reset();
    m_impl->state = DatasetState::Inactive;
    m_impl->current = -1;
    m_impl->Notify({ DatasetEvent::LayoutChanged, DatasetEvent::StateChanged, DatasetEvent::RecordChanged });
}

void Dataset::DiscardOnClose()
{
    if (m_impl->state == DatasetState::Edit || m_impl->state == DatasetState::Insert)
        Cancel();
}

bool Dataset::Active() const
{
    return m_impl->state != DatasetState::Inactive;
}
DatasetState Dataset::State() const
{
    return m_impl->state;
}
const PhoneBookTable* Dataset::Table() const
{
    return m_impl->table.get();
}

int Dataset::FieldCount() const
{
    return m_impl->table ? m_impl->table->FieldCount() : 0;
}

const FieldInfo& Dataset::Field(int field) const
{
    m_impl->CheckActive();
    return m_impl->table->Field(field);
}

int Dataset::NameField() const
{
    return m_impl->table ? m_impl->table->NameField() : -1;
}
int Dataset::NumberField() const
{
    return m_impl->table ? m_impl->table->NumberField() : -1;
}
int Dataset::NameLength() const
{
    return m_impl->table ? m_impl->table->NameLength() : 0;
}
int Dataset::NumberLength() const
{
    return m_impl->table ? m_impl->table->NumberLength() : 0;
}
int Dataset::MaxLength(int field) const
{
    return m_impl->table ? m_impl->table->MaxLength(field) : 0;
}

int Dataset::RecordCount() const
{
    return m_impl->Records();
}
int Dataset::RowCount() const
{
    return m_impl->Rows();
}
int Dataset::CurrentRow() const
{
    return Active() ? m_impl->current : -1;
}
bool Dataset::IsEmpty() const
{
    return RowCount() == 0;
}
bool Dataset::AtFirst() const
{
    return CurrentRow() <= 0;
}
bool Dataset::AtLast() const
{
    return CurrentRow() >= RowCount() - 1;
}
bool Dataset::CanModify() const
{
    return Active() && !m_impl->table->IsReadOnly();
}

bool Dataset::Modified() const
{
    return (m_impl->state == DatasetState::Edit || m_impl->state == DatasetState::Insert)
        && !m_impl->changes.empty();
}

namespace {
// Leaves Edit or Insert before a move: a changed record is posted (a
// failure keeps it open and throws), an unchanged one is dropped.
void EndEdit(Dataset& d)
{
    if (d.State() == DatasetState::Edit || d.State() == DatasetState::Insert) {
        if (d.Modified())
            d.Post();
        else
            d.Cancel();
    }
}
} // namespace

void Dataset::MoveTo(int row)
{
    m_impl->CheckActive();
    EndEdit(*this);
    const int rows = m_impl->Rows();
    const int target = rows == 0 ? -1 : std::clamp(row, 0, rows - 1);
    if (target == m_impl->current)
        return;
    m_impl->current = target;
    m_impl->Notify({ DatasetEvent::RecordChanged });
}

void Dataset::First()
{
    MoveTo(0);
}

void Dataset::Prior()
{
    m_impl->CheckActive();
    EndEdit(*this);
    MoveTo(m_impl->current - 1);
}

void Dataset::Next()
{
    m_impl->CheckActive();
    EndEdit(*this);
    MoveTo(m_impl->current + 1);
}

void Dataset::Last()
{
    m_impl->CheckActive();
    EndEdit(*this);
    MoveTo(m_impl->Rows() - 1);
}

void Dataset::Insert()
{
    m_impl->CheckModify();
    EndEdit(*this);
    m_impl->returnRow = m_impl->current;
    m_impl->current = std::max(m_impl->current, 0);
    m_impl->changes.clear();
    m_impl->state = DatasetState::Insert;
    m_impl->Notify({ DatasetEvent::LayoutChanged, DatasetEvent::StateChanged, DatasetEvent::RecordChanged });
}

void Dataset::Append()
{
    m_impl->CheckModify();
    EndEdit(*this);
    m_impl->returnRow = m_impl->current;
    m_impl->current = m_impl->Records();
    m_impl->changes.clear();
    m_impl->state = DatasetState::Insert;
    m_impl->Notify({ DatasetEvent::LayoutChanged, DatasetEvent::StateChanged, DatasetEvent::RecordChanged });
}

void Dataset::Delete()
{
    m_impl->CheckModify();
    if (m_impl->state == DatasetState::Insert) {
        Cancel();
        return;
    }
    if (m_impl->Records() == 0)
        throw DatasetStateError("Cannot perform this operation on an empty dataset");
    const bool wasEditing = m_impl->state == DatasetState::Edit;
    const std::uint64_t generation = m_impl->table->Generation();
    try {
        m_impl->table->DeleteRecord(m_impl->current);
    } catch (...) {
        if (m_impl->table->Generation() != generation) {
            m_impl->current = std::min(m_impl->current, m_impl->Records() - 1);
            m_impl->Notify({ DatasetEvent::LayoutChanged, DatasetEvent::RecordChanged });
        }
        throw;
    }
    m_impl->changes.clear();
    m_impl->state = DatasetState::Browse;
    m_impl->current = std::min(m_impl->current, m_impl->Records() - 1);
    if (wasEditing)
        m_impl->Notify({ DatasetEvent::StateChanged });
    m_impl->Notify({ DatasetEvent::LayoutChanged, DatasetEvent::RecordChanged, DatasetEvent::DataChanged });
}

void Dataset::Edit()
{
    m_impl->CheckModify();
    if (m_impl->state != DatasetState::Browse)
        return;
    if (m_impl->Records() == 0) {
        Append();
        return;
    }
    m_impl->changes.clear();
    m_impl->state = DatasetState::Edit;
    m_impl->Notify({ DatasetEvent::StateChanged });
}

void Dataset::Post()
{
    m_impl->CheckActive();
    const DatasetState state = m_impl->state;
    if (state == DatasetState::Browse)
        return;
    if (state == DatasetState::Edit && m_impl->changes.empty()) {
        m_impl->state = DatasetState::Browse;
        m_impl->Notify({ DatasetEvent::StateChanged });
        return;
    }
    const std::uint64_t generation = m_impl->table->Generation();
    int row;
    try {
        row = state == DatasetState::Insert ? m_impl->table->InsertRecord(m_impl->current, m_impl->changes)
                                            : m_impl->table->UpdateRecord(m_impl->current, m_impl->changes);
    } catch (...) {
        // The edit stays open. When the table was read again meanwhile,
        // the rows moved under it.
        if (m_impl->table->Generation() != generation) {
            const int limit = state == DatasetState::Insert ? m_impl->Records() : m_impl->Records() - 1;
            m_impl->current = std::clamp(m_impl->current, 0, std::max(limit, 0));
            if (state == DatasetState::Edit && m_impl->Records() == 0) {
                m_impl->state = DatasetState::Insert;
                m_impl->current = 0;
                m_impl->Notify({ DatasetEvent::StateChanged });
            }
            m_impl->Notify({ DatasetEvent::LayoutChanged, DatasetEvent::RecordChanged });
        }
        throw;
    }
    m_impl->changes.clear();
    m_impl->state = DatasetState::Browse;
    m_impl->current = row;
    m_impl->Notify({ DatasetEvent::StateChanged, DatasetEvent::LayoutChanged, DatasetEvent::RecordChanged,
        DatasetEvent::DataChanged });
}

void Dataset::Cancel()
{
    if (m_impl->state == DatasetState::Edit) {
        m_impl->changes.clear();
        m_impl->state = DatasetState::Browse;
        m_impl->Notify({ DatasetEvent::StateChanged, DatasetEvent::DataChanged });
    } else if (m_impl->state == DatasetState::Insert) {
        m_impl->changes.clear();
        m_impl->state = DatasetState::Browse;
        const int records = m_impl->Records();
        m_impl->current = records == 0 ? -1 : std::clamp(m_impl->returnRow, 0, records - 1);
        m_impl->Notify({ DatasetEvent::StateChanged, DatasetEvent::LayoutChanged, DatasetEvent::RecordChanged,
            DatasetEvent::DataChanged });
    }
}

void Dataset::Refresh()
{
    m_impl->CheckActive();
    EndEdit(*this);
    m_impl->table->Reload();
    const int records = m_impl->Records();
    m_impl->current = records == 0 ? -1 : std::clamp(m_impl->current, 0, records - 1);
    m_impl->Notify({ DatasetEvent::LayoutChanged, DatasetEvent::RecordChanged, DatasetEvent::DataChanged });
}

std::string Dataset::FieldText(int field) const
{
    return RowText(CurrentRow(), field);
}

std::string Dataset::RowText(int row, int field) const
{
    if (!Active() || row < 0 || row >= RowCount() || field < 0 || field >= FieldCount())
        return {};
    const Impl& d = *m_impl;
    if (d.state == DatasetState::Insert) {
        if (row == d.current)
            return d.PendingText(field);
        return d.table->FieldText(row > d.current ? row - 1 : row, field);
    }
    if (d.state == DatasetState::Edit && row == d.current) {
        const auto it = d.changes.find(field);
        if (it != d.changes.end())
            return it->second;
    }
    return d.table->FieldText(row, field);
}

void Dataset::SetFieldText(int field, std::string_view utf8)
{
    m_impl->CheckModify();
    m_impl->table->CheckFieldText(field, utf8);
    if (m_impl->state == DatasetState::Browse)
        Edit();
    m_impl->changes[field] = std::string(utf8);
    m_impl->Notify({ DatasetEvent::DataChanged });
}

int Dataset::Subscribe(Listener listener)
{
    const int id = m_impl->nextId++;
    m_impl->listeners.emplace(id, std::move(listener));
    return id;
}

void Dataset::Unsubscribe(int id)
{
    m_impl->listeners.erase(id);
}

} // namespace tellaro::db

#include "db/TableEdit.h"

#include "db/ParadoxTable.h"
#include "db/TableErrors.h"

#include "core/ControlCharacters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tellaro::db {

namespace {

std::int64_t AutoIncValue(std::string_view b)
{
    std::uint32_t u = 0;
    for (char c : b)
        u = (u << 8) | static_cast<unsigned char>(c);
    if (u == 0)
        return 0;
    return static_cast<std::int32_t>(u ^ 0x80000000u);
}

void PutAutoIncValue(std::string& record, int offset, std::int32_t value)
{
    const std::uint32_t u = static_cast<std::uint32_t>(value) ^ 0x80000000u;
    for (int i = 0; i < 4; ++i)
        record[static_cast<std::size_t>(offset + i)] = static_cast<char>((u >> (24 - 8 * i)) & 0xFF);
}

// Throws an error of the same kind with label in front of its message.
[[noreturn]] void RethrowLabelled(const std::string& label)
{
    try {
        throw;
    } catch (const KeyViolation& e) {
        throw KeyViolation(label + ": " + e.what());
    } catch (const FieldValueError& e) {
        throw FieldValueError(label + ": " + e.what());
    } catch (const TableError& e) {
        throw TableError(label + ": " + e.what());
    }
}

// The field's stored bytes for a text, padded with zero bytes.
std::string Encode(const ParadoxTable& t, int field, std::string_view utf8)
{
    CheckFieldText(t, field, utf8);
    std::string bytes = *t.Codes().Encode(utf8);
    bytes.resize(static_cast<std::size_t>(t.Fields()[static_cast<std::size_t>(field)].size), '\0');
    return bytes;
}

void SetFields(const ParadoxTable& t, std::string& record, const FieldChanges& values)
{
    for (const auto& [field, text] : values) {
        const std::string bytes = Encode(t, field, text);
        std::memcpy(record.data() + t.FieldOffset(field), bytes.data(), bytes.size());
    }
}

// Where a record with this key goes in a keyed table: after every record
// whose key is not greater.
std::size_t KeyPosition(const ParadoxTable& t, std::string_view key)
{
    const auto& records = t.Records();
    const auto it = std::upper_bound(records.begin(), records.end(), key,
        [&](std::string_view k, std::string_view r) { return k < t.Key(r); });
    return static_cast<std::size_t>(it - records.begin());
}

// Throws KeyViolation when a record other than `skip` has this key.
void CheckUniqueKey(const ParadoxTable& t, std::string_view key, std::size_t skip)
{
    const auto& records = t.Records();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (i != skip && t.Key(records[i]) == key)
            throw KeyViolation("Key violation");
}

// The record with exactly these bytes, looked for at its index first.
std::optional<std::size_t> FindRecord(const ParadoxTable& t, int index, const std::string& original)
{
    const auto& records = t.Records();
    const auto hint = static_cast<std::size_t>(std::max(index, 0));
    if (hint < records.size() && records[hint] == original)
        return hint;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i] == original)
            return i;
    return std::nullopt;
}

// The highest autoincrement value given so far: the header's value or
// a record's, whichever is higher (the header's meaning differs between
// writers; taking the higher never gives a value twice).
std::int64_t HighestAutoInc(const ParadoxTable& t)
{
    std::int64_t highest = t.AutoInc();
    if (t.AutoIncField() >= 0)
        for (const std::string_view r : t.Records())
            highest = std::max(highest, AutoIncValue(t.FieldBytes(r, t.AutoIncField())));
    return highest;
}

// A new record with the given texts; its autoincrement field takes the
// value after highest, which the header then keeps.
std::string NewRecord(ParadoxTable& t, const FieldChanges& values, std::int64_t highest)
{
    std::string record(static_cast<std::size_t>(t.RecordSize()), '\0');
    SetFields(t, record, values);
    if (t.AutoIncField() >= 0) {
        if (highest >= 0x7FFFFFFF)
            throw TableError("The autoincrement field of the phone book is exhausted");
        const auto next = static_cast<std::int32_t>(highest + 1);
        PutAutoIncValue(record, t.FieldOffset(t.AutoIncField()), next);
        t.SetAutoInc(next);
    }
    return record;
}

std::optional<int> Apply(ParadoxTable& t, const InsertEdit& edit, EditUndo& undo)
{
    auto& records = t.Records();
    std::string record = NewRecord(t, edit.values, HighestAutoInc(t));
    std::size_t at;
    if (t.IsKeyed()) {
        CheckUniqueKey(t, t.Key(record), records.size());
        at = KeyPosition(t, t.Key(record));
    } else {
        at = static_cast<std::size_t>(std::clamp(edit.position, 0, static_cast<int>(records.size())));
    }
    records.insert(at, record);
    undo.added = at;
    return static_cast<int>(at);
}

// In a keyed table the new records are merged in by key, each key checked
// against the table and the other new records; otherwise they go at the end.
std::optional<int> Apply(ParadoxTable& t, const InsertManyEdit& edit, EditUndo& undo)
{
    auto& records = t.Records();
    auto label = [&](std::size_t i) {
        return i < edit.labels.size() ? edit.labels[i] : "Record " + std::to_string(i + 1);
    };
    std::int64_t highest = HighestAutoInc(t);
    std::vector<std::string> added;
    added.reserve(edit.records.size());
    for (std::size_t i = 0; i < edit.records.size(); ++i) {
        try {
            added.push_back(NewRecord(t, edit.records[i], highest));
            if (t.AutoIncField() >= 0)
                highest = t.AutoInc();
        } catch (const Error&) {
            RethrowLabelled(label(i));
        }
    }
    if (!t.IsKeyed()) {
        // Many records come in at many places: the records as they were
        // are kept whole.
        undo.records = records;
        records.reserve(records.size() + added.size());
        for (const std::string& r : added)
            records.push_back(r);
        return static_cast<int>(records.size()) - 1;
    }
    std::vector<std::size_t> order(added.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return t.Key(added[a]) < t.Key(added[b]); });
    std::vector<std::string_view> existing;
    existing.reserve(records.size());
    for (const std::string_view r : records)
        existing.push_back(t.Key(r));
    std::sort(existing.begin(), existing.end());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::string_view key = t.Key(added[order[k]]);
        const bool twiceNew = k > 0 && t.Key(added[order[k - 1]]) == key;
        if (twiceNew || std::binary_search(existing.begin(), existing.end(), key))
            throw KeyViolation(
                label(twiceNew ? std::max(order[k], order[k - 1]) : order[k]) + ": Key violation");
    }
    undo.records = records;
    RecordList merged(records.RecordSize());
    merged.reserve(records.size() + added.size());
    std::size_t r = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::string_view key = t.Key(added[order[k]]);
        while (r < records.size() && !(key < t.Key(records[r])))
            merged.push_back(records[r++]);
        merged.push_back(added[order[k]]);
    }
    while (r < records.size())
        merged.push_back(records[r++]);
    records = std::move(merged);
    return static_cast<int>(records.size()) - 1;
}

std::optional<int> Apply(ParadoxTable& t, const UpdateEdit& edit, EditUndo& undo)
{
    auto& records = t.Records();
    const std::optional<std::size_t> found = FindRecord(t, edit.record, edit.original);
    if (!found)
        throw TableError(
            "The record was changed or deleted by another user; the phone book has been read again");
    std::string record(records[*found]);
    SetFields(t, record, edit.changes);
    undo.removedAt = *found;
    if (!t.IsKeyed() || t.Key(record) == t.Key(records[*found])) {
        undo.removed = std::string(records[*found]);
        records.set(*found, record);
        undo.added = *found;
        return static_cast<int>(*found);
    }
    CheckUniqueKey(t, t.Key(record), *found);
    undo.removed = std::string(records[*found]);
    records.erase(*found);
    // After the erase the buffer has room: the insert does not allocate.
    const std::size_t at = KeyPosition(t, t.Key(record));
    records.insert(at, record);
    undo.added = at;
    return static_cast<int>(at);
}

std::optional<int> Apply(ParadoxTable& t, const DeleteEdit& edit, EditUndo& undo)
{
    // A record already gone, or changed by another program, is left as the
    // other program left it.
    const std::optional<std::size_t> found = FindRecord(t, edit.record, edit.original);
    if (!found)
        return std::nullopt;
    undo.removedAt = *found;
    undo.removed = std::string(t.Records()[*found]);
    t.Records().erase(*found);
    return -1;
}

} // namespace

std::optional<int> ApplyEdit(ParadoxTable& table, const TableEdit& edit, EditUndo* undo)
{
    EditUndo own;
    EditUndo& u = undo != nullptr ? *undo : own;
    u = EditUndo {};
    u.autoInc = table.AutoInc();
    // Every check comes before the records change; only the autoincrement
    // value may have moved on by then.
    try {
        return std::visit([&](const auto& e) { return Apply(table, e, u); }, edit);
    } catch (...) {
        table.SetAutoInc(u.autoInc);
        throw;
    }
}

void UndoEdit(ParadoxTable& table, EditUndo& undo)
{
    auto& records = table.Records();
    if (undo.records) {
        records = std::move(*undo.records);
    } else if (undo.added && undo.removedAt && *undo.added == *undo.removedAt) {
        records.set(*undo.added, undo.removed);
    } else {
        if (undo.added)
            records.erase(*undo.added);
        if (undo.removedAt)
            records.insert(*undo.removedAt, undo.removed);
    }
    table.SetAutoInc(undo.autoInc);
    undo = EditUndo {};
}

void CheckFieldText(const ParadoxTable& t, int field, std::string_view utf8)
{
    if (field < 0 || field >= static_cast<int>(t.Fields().size()))
        throw FieldValueError("There is no field " + std::to_string(field));
    const FieldInfo& f = t.Fields()[static_cast<std::size_t>(field)];
    if (!f.editable)
        throw FieldValueError("This field cannot be edited here");
    // Control characters (a carriage return that would send a second modem
    // command, an escape sequence for a terminal) are never stored; texts
    // already in a table keep theirs.
    if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return IsControlCharacter(c); }))
        throw FieldValueError("The text for field '" + f.name + "' holds a character that cannot be stored");
    const std::optional<std::string> bytes = t.Codes().Encode(utf8);
    if (!bytes) {
        const std::string missing = t.Codes().FirstMissingCharacter(utf8);
        if (missing.empty())
            throw FieldValueError("The text for field '" + f.name + "' is not valid text");
        throw FieldValueError("The character '" + missing + "' cannot be stored in field '" + f.name
            + "' (code page " + std::to_string(t.Codes().Number()) + ")");
    }
    if (bytes->size() > static_cast<std::size_t>(f.size))
        throw FieldValueError("'" + std::string(utf8) + "' is too long for field '" + f.name + "' (at most "
            + std::to_string(f.size) + " characters)");
}

} // namespace tellaro::db

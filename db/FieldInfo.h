#pragma once

#include <map>
#include <string>

namespace tellaro::db {

// The type of a field as the table's header records it.
enum class FieldKind
{
    Alpha,
    Date,
    Short,
    Long,
    Currency,
    Number,
    Logical,
    Memo,
    Blob,
    FormattedMemo,
    Ole,
    Graphic,
    Time,
    Timestamp,
    AutoIncrement,
    Bcd,
    Bytes,
};

struct FieldInfo
{
    std::string name; // UTF-8, decoded by the table's code page
    FieldKind kind = FieldKind::Alpha;
    int size = 0; // Alpha: the characters it holds; other kinds: bytes in the record
    bool key = false; // part of the primary key
    bool editable = false; // alpha fields only: other kinds are shown and kept unchanged
};

// Field values to write into one record: field index -> UTF-8 text. Fields not
// named keep their value (a new record starts blank, with the next
// autoincrement value).
using FieldChanges = std::map<int, std::string>;

} // namespace tellaro::db

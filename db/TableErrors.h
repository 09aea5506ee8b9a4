#pragma once

#include "core/Errors.h"

#include <string>

namespace tellaro::db {

// The phone-book table cannot be opened, read or written: a damaged or
// unsupported file, a failed write, a table changed by another program in a
// way that cannot be merged. The message names the file and the reason.
class TableError : public Error
{
public:
    using Error::Error;
};

// A posted record has the same key as another record of a keyed table:
// "Key violation". The record stays in edit.
class KeyViolation : public Error
{
public:
    using Error::Error;
};

// A text a field cannot hold (too long, a character the table's code page
// lacks) or a field that cannot be edited here. Nothing is cut or emptied.
class FieldValueError : public Error
{
public:
    using Error::Error;
};

// A change was asked of a table that is open read-only, or of a closed
// dataset: "Cannot modify a read-only dataset", "Dataset not in edit or
// insert mode", "Cannot perform this operation on a closed dataset".
class DatasetStateError : public Error
{
public:
    using Error::Error;
};

// The texts of a DatasetStateError that more than one place raises.
inline constexpr const char* ReadOnlyDatasetText = "Cannot modify a read-only dataset";
inline constexpr const char* ClosedDatasetText = "Cannot perform this operation on a closed dataset";

// An import file that cannot be read as contacts: the message names the line
// ("line 7: ...").
class ExchangeFileError : public Error
{
public:
    using Error::Error;
};

// The reason both import readers give for a line that is not UTF-8.
inline constexpr const char* NotUtf8Text = "the text is not valid UTF-8";

// Throws the ExchangeFileError of one line of an import file: "line 7: <reason>".
[[noreturn]] inline void FailAtLine(int line, const std::string& reason)
{
    throw ExchangeFileError("line " + std::to_string(line) + ": " + reason);
}

} // namespace tellaro::db

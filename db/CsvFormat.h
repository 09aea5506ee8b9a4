#pragma once

#include "db/ContactRows.h"

#include <string>
#include <string_view>

namespace tellaro::db {

// Comma-separated values as RFC 4180 has them, in UTF-8: the first record
// names the columns; fields may be quoted ("" stands for one quote) and then
// hold commas and line breaks; lines end with CR LF or LF. A leading byte
// order mark is skipped; completely empty lines are skipped.
//
// A cell written with an apostrophe in front because it starts like a
// spreadsheet formula reads back without it (core/SpreadsheetCell.h).
//
// Throws ExchangeFileError "line N: <reason>" for text that is not valid
// UTF-8, a quote that is never closed, text after a closing quote, or a row
// with another number of fields than the header.
ContactRows ParseCsv(std::string_view text);

// Writes the columns and the rows, every line ended by CR LF; a field that
// starts like a spreadsheet formula (= + - @, a tab, a carriage return, an
// apostrophe) gets an apostrophe in front, so that no spreadsheet runs it;
// fields that hold a comma, a quote, a line break or leading or trailing
// blanks are quoted.
std::string FormatCsv(const ContactRows& data);

} // namespace tellaro::db

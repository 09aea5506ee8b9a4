#pragma once

#include "db/ContactRows.h"
#include "db/PhoneBookTable.h"

#include <optional>
#include <string>

namespace tellaro::db {

enum class ExchangeFormat
{
    Csv,
    VCard,
};

// The format a file name asks for by its extension (".csv", ".vcf", in any
// case); nothing for any other name.
std::optional<ExchangeFormat> ExchangeFormatFor(const std::string& path);

// The table's records as exchange rows. CSV: every field, by its display
// text, under its name. vCard: the `Name` and `Number` columns.
ContactRows ContactsOf(const PhoneBookTable& table, ExchangeFormat format);

// Adds the rows to the table with one rewrite, all or none. The columns are
// matched to fields by name (ASCII letters in any case); `Name` and `Number`
// must be there ("line 1: no column \"Name\""); columns of fields that cannot
// be edited, and columns that match no field, are left out. A row that
// cannot be stored throws naming its line. Returns the number of rows added.
int AddContacts(PhoneBookTable& table, const ContactRows& data);

// Reads a .csv or .vcf file and adds its entries (AddContacts). Errors name
// the file and the line.
int ImportContacts(PhoneBookTable& table, const std::string& path);

// Writes the table to a .csv or .vcf file, replacing it as one step.
void ExportContacts(const PhoneBookTable& table, const std::string& path);

} // namespace tellaro::db

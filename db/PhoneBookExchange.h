#pragma once

#include "db/ContactRows.h"
#include "db/PhoneBookTable.h"

#include <optional>
#include <string>
#include <vector>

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

// What an import did.
struct ImportResult
{
    int added = 0;
    // The rows left out, each "line N: <why>" (ImportContacts: the file's
    // name in front).
    std::vector<std::string> skipped;
    // Contacts of an address book's export that have no number (left out).
    int withoutNumber = 0;
};

// Adds the rows to the table with one rewrite. The columns are matched to
// fields by name (ASCII letters in any case); `Name` and `Number` must be
// there ("line 1: no column \"Name\""); columns of fields that cannot be
// edited, and columns that match no field, are left out. A row with a text
// its field cannot hold (a character the table's code page lacks, a text too
// long) is left out and named in `skipped`; the others are added. A key the
// table or an earlier row holds throws naming its line, and nothing is added.
ImportResult AddContacts(PhoneBookTable& table, const ContactRows& data);

// Reads a .csv or .vcf file and adds its entries (AddContacts); a CSV file an
// address book exported (AddressBookExport.h) gives each of a contact's
// numbers an entry. Errors name the file and the line.
ImportResult ImportContacts(PhoneBookTable& table, const std::string& path);

// Writes the table to a .csv or .vcf file, replacing it as one step.
void ExportContacts(const PhoneBookTable& table, const std::string& path);

} // namespace tellaro::db

#pragma once

#include "db/ContactRows.h"

#include <optional>

namespace tellaro::db {

// The CSV files address books export, read as phone-book rows: Google
// Contacts ("Name" or "First Name" / "Given Name", "Middle Name" /
// "Additional Name", "Last Name" / "Family Name"; "Phone 1 - Value" with its
// "Phone 1 - Type" or "Phone 1 - Label", several numbers in one cell
// separated by " ::: ") and Outlook ("First Name", "Last Name", "Mobile
// Phone", "Business Phone", "Home Phone" and its other phone and fax
// columns). A file is one when it has no "Number" column and at least one of
// those phone columns (names compared in any case).
//
// Every number of a contact becomes an entry (EntriesOf: "Ann (mobile)",
// "Ann (work)"), on the line of the contact's row; the name is the contact's
// full name, else its nickname, its "File As" or its organisation. A contact
// without a number (an address book holds mail addresses too) is left out and
// counted. The rows have the columns "Name" and "Number". Nothing for a file
// of any other kind.
struct AddressBookRows
{
    ContactRows rows;
    int withoutNumber = 0;
};
std::optional<AddressBookRows> FromAddressBookExport(const ContactRows& data);

} // namespace tellaro::db

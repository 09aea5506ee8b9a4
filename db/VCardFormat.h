#pragma once

#include "db/ContactRows.h"

#include <string>
#include <string_view>

namespace tellaro::db {

// vCard 3.0 and 4.0 (UTF-8) as contacts with the columns "Name" and
// "Number": the name is FN (or, without FN, the parts of N), and every TEL
// (a "tel:" address without its prefix) an entry of its own (EntriesOf in
// ContactEntries.h: "Ann (work)", "Ann (cell)" by their TYPE; the preferred
// number first); a card without TEL one entry without a number. Each row
// names the line its card starts on. Folded lines are joined; backslash
// escapes are undone. Other properties are ignored.
//
// Throws ExchangeFileError "line N: <reason>" for a line outside
// BEGIN:VCARD / END:VCARD, a line without a colon, a version other than 3.0
// or 4.0, a card without VERSION or END:VCARD, or text that is not UTF-8.
ContactRows ParseVCards(std::string_view text);

// vCard 3.0 cards (FN, N, TEL) from the columns "Name" and "Number", lines
// folded at 75 bytes and ended by CR LF.
std::string FormatVCards(const ContactRows& data);

// Appends a content line folded as vCard wants it: at most 75 bytes a line,
// each further line starting with a blank, ended by CR LF; a UTF-8 character
// is never cut (bytes that are not UTF-8 are cut where the limit falls).
void AppendFolded(std::string& out, std::string_view line);

} // namespace tellaro::db

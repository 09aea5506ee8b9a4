#pragma once

#include "core/CallRecord.h"
#include "core/LocalDateTime.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// The journal "calls.csv": every call that reached a line, one record per
// call, in the program folder beside "Log.txt". UTF-8, RFC 4180 (a field
// that holds a comma, a double quote or a line end in double quotes, its
// double quotes doubled), every line ended by CR LF, this header first:
inline constexpr std::string_view JournalHeader
    = "Start,Seconds,Name,Number,Dialled,Line,Carrier,Zone,Tariff,Cost,Outcome";
inline constexpr const char* JournalFileName = "calls.csv";

// The columns of the header, in its order.
inline constexpr std::array<std::string_view, 11> JournalColumns { "Start", "Seconds", "Name", "Number",
    "Dialled", "Line", "Carrier", "Zone", "Tariff", "Cost", "Outcome" };

// "2027-01-04T17:59:30+01:00": the date, the time to the second and the
// offset from UTC (+00:00 for none), each part zero-padded.
std::string StartText(const LocalDateTime& start);

// A Start text read back: exactly the form StartText writes, a date that
// exists, a time of day (the second 60 of a leap second included), an offset
// of at most 18 hours. Nothing for any other text.
std::optional<LocalDateTime> ReadStartText(std::string_view text);

// A cell of the journal from UTF-8 text: with an apostrophe in front when it
// starts like a spreadsheet formula (core/SpreadsheetCell.h), then in double
// quotes, its quotes doubled, when it holds a comma, a double quote, a
// control character (C0, DEL, C1: line ends and tabs among them), a line or
// paragraph separator (U+2028, U+2029), or a blank at either end. The text
// is kept whole; only the quotes and the apostrophe are added.
std::string JournalCell(std::string_view utf8);

// A call's record, its line end included: the fields in the header's order,
// its texts from Windows-1252 to UTF-8; Carrier the carrier box's caption
// when the box was set, else empty; Tariff the carrier box's rate file when
// the call's record names no tariff; Seconds a whole number; Cost as
// "Log.txt" gets it but with a point (0.150); Outcome its word
// (CallOutcomeText).
std::string JournalRecord(const CallRecord& call);

} // namespace tellaro

#pragma once

#include "core/CallLogReader.h"
#include "core/CallRecord.h"
#include "core/LocalDateTime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace tellaro {

// One call of the journal as read back. The texts are UTF-8 with the
// apostrophe of a formula-guarded cell taken off; they are views that hold
// while the call is handed over.
struct JournalCall
{
    std::size_t LineNumber = 0; // 1-based: the line the call's record starts on
    LocalDateTime Start; // with its UTC offset
    std::string_view StartText; // as the journal holds it
    std::int64_t Seconds = 0;
    std::string_view Name;
    std::string_view Number;
    std::string_view Dialled;
    std::string_view Line; // the port box's text
    std::string_view Carrier;
    std::string_view Zone;
    std::string_view Tariff;
    std::int64_t Cost = 0; // thousandths of the currency unit, exactly as written
    CallOutcome Outcome = CallOutcome::Answered;
};

// Reads the journal "calls.csv" (core/JournalFormat.h) back into calls, as
// RFC 4180 has it and as a spreadsheet may have saved it again:
//
// - A byte order mark at the start is skipped. Lines end with CR LF, LF or
//   CR; the last one may lack its line end. A field in double quotes may
//   hold commas, doubled quotes and line ends. Empty lines hold no call.
// - The first record is the header, and the columns are found by their
//   names in it, in any order; columns it does not know are left alone. It
//   must name Start, Seconds, Name, Number, Cost and Outcome (Error
//   otherwise); Dialled, Line, Carrier, Zone and Tariff read as empty where
//   it lacks them. A record equal to the header (two journals put together)
//   holds no call.
// - Every other record is a call: as many fields as the header, valid
//   UTF-8, Start in StartText's form, Seconds a whole number, Cost in the
//   form the program writes costs in with a point (0.150, 1.234568E7),
//   Outcome one of its words. A record that is not is handed to
//   `unreadable` with the line it starts on and why, never guessed at; the
//   reading goes on after it (after a quote that is never closed: on the
//   line after the one it started on).
class JournalReader
{
public:
    using CallSink = std::function<void(const JournalCall&)>;

    JournalReader();

    // Reads a journal's text. Returns the lines it holds. Throws Error when
    // its first record is not a journal's header.
    CallLogReader::TextRead Read(
        std::string_view text, const CallSink& call, const CallLogReader::UnreadableSink& unreadable) const;

private:
    // The costs, read with a point before their decimals.
    CallLogReader m_costs;
};

} // namespace tellaro

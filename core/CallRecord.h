#pragma once

#include "core/AnsiString.h"
#include "core/LocalDateTime.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tellaro {

// How a call ended, as a journal of calls keeps it.
enum class CallOutcome
{
    Answered, // the far end answered (on COM and "Phone app": the count was started)
    Busy,
    NoAnswer,
    Rejected, // the far end or the network refused the call
    Failed, // the line could not place the call, or failed during it
    Cancelled, // ended by the user before an answer
};

// The outcome's word: "answered", "busy", "no answer", "rejected", "failed",
// "cancelled".
const char* CallOutcomeText(CallOutcome outcome);

// The outcome a word stands for, exactly as CallOutcomeText writes it;
// nothing for any other text (the journal read back).
std::optional<CallOutcome> CallOutcomeOfText(std::string_view text);

// One call as it ended: what a journal of calls writes for it. The call's
// owner hands one to its observers for every call that was dialled (not for
// a dial refused before anything was dialled), a call the program ended by
// closing included: answered with the length counted so far, or cancelled.
// Texts are Windows-1252, as CallData holds them.
struct CallRecord
{
    // When the call began: the answer on a line that reports it; the start
    // of the count on the COM modem and "Phone app"; the moment Dial was
    // pressed for a call never answered. Local time with its UTC offset.
    LocalDateTime start;
    // The length billed, in whole seconds (0 for a call never counted).
    std::int64_t seconds = 0;
    AnsiString name; // CallName
    AnsiString number; // the phone book's number, as the number field held it
    AnsiString dialled; // DialNumber: the carrier prefix in front when the carrier box was set
    AnsiString line; // the port box's text
    bool carrier = false; // the carrier box was set
    AnsiString carrierCaption; // the carrier box's caption, as stored
    // What priced the call: the tariff's zone ("default", "mobile"...) and
    // its name ([tariff] name, else its file's); while the five-line rate
    // file prices the carrier choice, no zone and that file's name
    // ("rates.dat", "rates2.dat"). Set at Dial, for every call dialled (the
    // journal takes an empty name for the carrier box's rate file).
    AnsiString zone;
    AnsiString tariff;
    CallOutcome outcome = CallOutcome::Failed;
    // True when the call was priced and its line written to "Log.txt"; cost
    // is then CallCost (currency units, the tariff's rounded cost where a
    // tariff priced it), else 0. An answered call whose cost could not be
    // worked out (too large) is not logged: seconds holds its length.
    bool logged = false;
    double cost = 0.0;
};

} // namespace tellaro

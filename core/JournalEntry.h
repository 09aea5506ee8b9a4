#pragma once

#include "core/AnsiString.h"
#include "core/CallOutcome.h"
#include "core/ZonedDateTime.h"

#include <cstdint>
#include <string>

namespace tellaro {

// One call for the journal "calls.csv", as the call's owner knows it when the
// call ends: every call that reached a line, answered or not.
struct JournalEntry
{
    // The answer (on COM and Phone app the count's start) as the user's clock
    // showed it, with its offset from UTC; for a call never answered, the
    // moment Dial was pressed.
    ZonedDateTime Start;
    // The length billed; 0 when never answered.
    std::int64_t Seconds = 0;
    // The phone-book entry's name and number, and what went to the line
    // (the carrier prefix included): Windows-1252, as the phone book holds
    // them.
    AnsiString Name;
    AnsiString Number;
    AnsiString Dialled;
    // The port box's text ("COM3", "Phone app", "SIP (baresip)", a modem's
    // item), UTF-8.
    std::string Line;
    // The carrier box's caption when it was set, else empty: Windows-1252,
    // as "settings.dat" holds it.
    AnsiString Carrier;
    // The tariff's zone (empty for the five-line rate files) and its name
    // ("rates.dat", "rates2.dat" for those), UTF-8.
    std::string Zone;
    std::string Tariff;
    // Currency units, the value "Log.txt" gets (CallData.CallCost).
    double Cost = 0.0;
    CallOutcome Outcome = CallOutcome::Answered;
};

} // namespace tellaro

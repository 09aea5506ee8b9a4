#pragma once

#include "core/CallData.h"
#include "core/CallLog.h"
#include "core/MessageBoxes.h"
#include "core/RegionalSettings.h"

namespace tellaro {

// The line a call adds to the log: LogNumber, CallName (each control
// character as a blank), the cost in the fixed form (Windows-1252) and
// StartDate, separated by commas, unquoted.
AnsiString CallLogLine(const TCallData& data, const RegionalSettings& regional);

// Ends a call: computes data.CallCost, adds the call's line to the held log,
// writes the log to data.LogPath and shows "The Call Cost " with the cost in
// the currency form. Errors propagate and stop the rest: a MinimumCharge that
// is not a number (ConvertError) before anything is logged; a failed write
// (FileError) before the message, with the line kept unsaved in the log so
// that finishing the same call again writes it once.
void FinishCall(TCallData& data, CallLog& log, const RegionalSettings& regional, IMessageBoxes& boxes);

// As FinishCall for a cost already worked out (a tariff's, in currency
// units), stored in data.CallCost in place of ComputeCost's.
void FinishPricedCall(
    TCallData& data, CallLog& log, const RegionalSettings& regional, IMessageBoxes& boxes, double cost);

} // namespace tellaro

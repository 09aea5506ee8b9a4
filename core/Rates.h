#pragma once

#include "core/CallData.h"
#include "core/CallOptions.h"
#include "core/MessageBoxes.h"
#include "core/RegionalSettings.h"

#include <string>

namespace tellaro {

// Shown when the weekend and mobile boxes are both set at Dial.
inline constexpr const char* BothBoxesMessage = "You cannot have ";

// The rate file of a carrier choice: "rates2.dat" for the alternative carrier,
// "rates.dat" for the normal line.
std::string RateFileName(bool carrierChecked);

// Reads the current carrier's rate file from the program folder (ending with
// a separator) into the five rate texts of `data`: lines 1 to 5 into DayRate,
// EveningRate, WeekendRate, MobileRate and MinimumCharge; lines missing at the
// end read as empty texts. When the file does not exist the rates stay as they
// were and nothing is shown. A file that cannot be read throws FileError; the
// whole file is read before any field is set, so the rates then stay as they
// were too.
void LoadRates(const std::string& folder, bool carrierChecked, TCallData& data);

// Sets data.CurrentRate for a call dialled at data.DialHour: the weekend rate
// when the weekend box is set, the mobile rate when the mobile box is set, the
// day rate from 8 to 17 o'clock inclusive, the evening rate otherwise. With
// both boxes set it shows "You cannot have " and leaves CurrentRate as it was.
// A rate text that is not a decimal number in the regional form throws
// ConvertError, and CurrentRate keeps its value. So does a rate whose call
// of a day (ComputeCost over 24 hours) costs more than the call log's fixed
// form writes ("'%s' is too large a rate: a call of a day would cost more
// than the call log holds"), and a MinimumCharge that is more than that
// ("'%s' is too large a minimum charge: more than the call log holds"); a
// MinimumCharge that is not a number is left to ComputeCost.
void SelectRate(
    TCallData& data, const ICallOptions& options, IMessageBoxes& boxes, const RegionalSettings& regional);

} // namespace tellaro

#pragma once

#include "core/CallData.h"
#include "core/RegionalSettings.h"

namespace tellaro {

// Works out the cost of the call just finished and stores it in
// data.CallCost (currency units; the rates are in hundredths):
//   E = Hrs * 3600 + Mins * 60 + Secs elapsed seconds (an integer),
//   R = CurrentRate / 60 in extended precision, rounded to a double,
//   CallCost = E * R / 100 in extended precision, rounded once when stored,
//   M = MinimumCharge (a decimal number) / 100 in extended precision, and
//   CallCost = M (rounded to a double) when M is greater than CallCost.
// The extended (64-bit significand) steps decide the last bits, and with them
// the printed cost at half-thousandths: 21 s at a rate of 1 stores
// 0.0035000000000000000729 and prints 0.004. They keep 64 bits whatever
// precision the x87 unit was left at (ExtendedPrecision).
// A MinimumCharge that is not a number throws ConvertError, and a cost or
// minimum too large for a 64-bit value throws OverflowError; both leave
// data.CallCost as it was.
void ComputeCost(TCallData& data, const RegionalSettings& regional);

} // namespace tellaro

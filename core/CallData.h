#pragma once

#include "core/AnsiString.h"

#include <cstdint>

namespace tellaro {

// The values through which the main window and the call window hand over the
// details of a call. Every text starts empty and every number at zero; values
// are never reset as a whole, so one call's values are still there when the
// next one starts.
struct TCallData
{
    AnsiString CarrierPrefix;
    // The rate table: the five lines of the current carrier's rate file.
    AnsiString DayRate;
    AnsiString EveningRate;
    AnsiString WeekendRate;
    AnsiString MobileRate;
    AnsiString MinimumCharge;
    std::uint16_t DialHour = 0;
    double CurrentRate = 0.0;
    AnsiString CallName;
    AnsiString LogNumber;
    AnsiString DialNumber;
    AnsiString DialResult;
    AnsiString StartDate;
    AnsiString LogPath;
    std::int32_t Secs = 0;
    std::int32_t Mins = 0;
    std::int32_t Hrs = 0;
    double CallCost = 0.0;
};

// The one program-wide instance.
extern TCallData CallData;

} // namespace tellaro

#pragma once

#include "core/TariffRow.h"
#include "core/TariffSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tellaro {

// Exact sums of a call's amounts: millionths of the tariff's unit times 60
// (a rate per minute times seconds), so that nothing is divided before the
// one rounding at the end.
__extension__ typedef __int128 TariffSum;

// The blocks of a call that one row priced, one after the other.
struct TariffPriceGroup
{
    int RowLine = 0;
    std::int64_t Rate = 0; // per minute, millionths of the unit
    std::int64_t From = 0; // seconds after the answer: the beginning of its first block
    std::int64_t To = 0; // and the end of its last
    std::int64_t Blocks = 0;
    std::int64_t Seconds = 0; // the length of its blocks
    TariffSum Amount = 0; // Rate x Seconds: the amount x 60, in millionths
};

// What a call costs under a tariff, and how it came to that.
struct TariffPrice
{
    std::string Zone; // its name as [zones] writes it
    std::string Prefix; // the prefix that chose it; empty for "default" or the Mobile box
    bool MobileBox = false; // the zone is "mobile" because of the Mobile box
    std::int64_t Answered = 0; // the instant of the answer
    std::int64_t Length = 0; // seconds
    TariffBlocks Blocks; // of the row in force when the call began
    std::int64_t BlockCount = 0;
    std::int64_t BilledSeconds = 0;
    std::vector<TariffPriceGroup> Groups;
    std::int64_t Fee = 0; // millionths of the unit
    std::int64_t Minimum = 0; // millionths, the least charge of the call
    bool MinimumApplied = false;
    TariffSum Total = 0; // the fee and the blocks, raised to the minimum: the amount x 60, in millionths
    TariffUnit Unit = TariffUnit::Hundredths;
    int Digits = 2;
    TariffRounding Rounding = TariffRounding::HalfUp;
    std::int64_t Rounded = 0; // the cost in 10^-Digits currency units

    // The cost in currency units as CallData.CallCost holds it: the double
    // nearest the rounded decimal.
    double CallCost() const;
    // The cost in ten-thousandths of the currency: comparable between
    // tariffs of other digits.
    std::int64_t TenThousandths() const;
    // The rounded cost as a decimal text with its digits, "0.12".
    std::string RoundedText() const;
};

// What a call to a number would cost if it began at a moment: the row in
// force then, and a three-minute call's cost.
struct TariffQuote
{
    std::string Zone;
    int RowLine = 0;
    std::int64_t Rate = 0; // per minute, millionths of the unit
    TariffUnit Unit = TariffUnit::Hundredths;
    TariffBlocks Blocks;
    std::int64_t Fee = 0; // millionths
    TariffPrice ThreeMinutes;

    // The rate per minute in hundredths of the currency, as
    // CallData.CurrentRate holds it.
    double RateInHundredths() const;
};

} // namespace tellaro

#pragma once

#include <cstdint>
#include <string>

namespace tellaro {

// The unit of every amount of a tariff file.
enum class TariffUnit
{
    Hundredths,
    Currency,
};

// How the cost of a call is rounded to its digits.
enum class TariffRounding
{
    HalfUp,
    HalfEven,
    Up,
    Down,
};

// Which moment prices a block: its own beginning, or the call's.
enum class TariffSplit
{
    Blocks,
    Start,
};

// The [tariff] section of a tariff file.
struct TariffSettings
{
    std::string Name; // the file's name when the file names none
    TariffUnit Unit = TariffUnit::Hundredths;
    int Digits = 2; // the cost is rounded to 10^-Digits currency units
    TariffRounding Rounding = TariffRounding::HalfUp;
    TariffSplit Split = TariffSplit::Blocks;
    std::int64_t Minimum = 0; // millionths of the unit, the fee included
};

const char* UnitName(TariffUnit unit);
const char* RoundingName(TariffRounding rounding);
const char* SplitName(TariffSplit split);

} // namespace tellaro

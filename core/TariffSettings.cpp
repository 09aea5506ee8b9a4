#include "core/TariffSettings.h"

namespace tellaro {

const char* UnitName(TariffUnit unit)
{
    return unit == TariffUnit::Currency ? "currency" : "hundredths";
}

const char* RoundingName(TariffRounding rounding)
{
    switch (rounding) {
    case TariffRounding::HalfUp:
        return "half-up";
    case TariffRounding::HalfEven:
        return "half-even";
    case TariffRounding::Up:
        return "up";
    case TariffRounding::Down:
        return "down";
    }
    return "half-up";
}

const char* SplitName(TariffSplit split)
{
    return split == TariffSplit::Start ? "start" : "blocks";
}

} // namespace tellaro

#pragma once

#include "core/HolidayCalendar.h"
#include "core/ITimeZone.h"
#include "core/Tariff.h"
#include "core/TariffBoxes.h"
#include "core/TariffPrice.h"

#include <cstdint>

namespace tellaro {

// Prices one call under a tariff (Tariff::Price). The call is walked from one
// band boundary to the next (a row's hours beginning or ending, midnight, an
// `after=` level, the clocks changing), and the blocks that begin between two
// boundaries are counted, not visited: the work grows with the boundaries a
// call crosses, not with its seconds.
class TariffPricer
{
public:
    TariffPricer(const Tariff& tariff, const ITimeZone& zone, TariffBoxes boxes);

    TariffPrice Price(const Tariff::ZoneMatch& match, std::int64_t answered, std::int64_t seconds);

    // The kind of day (TariffWords.h) of a local day.
    int DayKindOf(std::int64_t dayNumber);

private:
    struct Moment
    {
        int kind;
        int second;
    };
    Moment MomentAt(std::int64_t instant);
    // Adds the blocks that begin from `from` to before `to` seconds after the
    // answer, priced by `row`.
    void AddBlocks(TariffPrice& price, std::uint32_t row, std::int64_t from, std::int64_t to);
    [[noreturn]] void TooLarge() const;

    const Tariff& m_tariff;
    const ITimeZone& m_zone;
    TariffBoxes m_boxes;
    HolidayCalendar m_holidays;
    std::uint32_t m_lastRow = 0;
};

} // namespace tellaro

#pragma once

#include "core/HolidayRule.h"
#include "core/ITimeZone.h"
#include "core/LocalDateTime.h"
#include "core/PrefixTable.h"
#include "core/TariffBoxes.h"
#include "core/TariffPrice.h"
#include "core/TariffRow.h"
#include "core/TariffSettings.h"
#include "core/ZoneSchedule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// A zone of a tariff: its name as [zones] writes it, its line there, and when
// its rows are in force.
struct TariffZone
{
    std::string Name;
    int Line = 0;
    ZoneSchedule Schedule;
};

// A tariff file read and checked (TariffReader): every zone's rows cover
// every moment exactly once, so every call to a number it has a zone for has
// a price. Immutable; one may be shared by any number of readers at once.
class Tariff
{
public:
    // The longest calls priced: 10^9 seconds (31 years).
    inline static constexpr std::int64_t LongestCall = 1'000'000'000;

    Tariff(std::string label, TariffSettings settings, std::vector<HolidayRule> holidays,
        std::vector<TariffZone> zones, std::vector<TariffRow> rows, PrefixTable prefixes);

    // The file's name as messages name it ("rates.tariff").
    const std::string& Label() const { return m_label; }
    const TariffSettings& Settings() const { return m_settings; }
    const std::vector<HolidayRule>& Holidays() const { return m_holidays; }
    const std::vector<TariffZone>& Zones() const { return m_zones; }
    const std::vector<TariffRow>& Rows() const { return m_rows; }
    std::size_t PrefixCount() const { return m_prefixes.Size(); }

    // The number as its zone is found: without the blanks, tabs, '-', '.',
    // '(', ')' and '/' between its digits.
    static std::string NumberDigits(std::string_view number);

    struct ZoneMatch
    {
        std::uint32_t Zone = 0;
        std::string Prefix; // empty for "default" and the Mobile box
        bool MobileBox = false;
    };
    // The zone of a phone-book number (without the carrier prefix): the zone
    // "mobile" with the Mobile box, else the zone of the longest prefix the
    // number starts with, else "default". Throws TariffError when there is
    // none, naming the number and the file.
    ZoneMatch ZoneOf(std::string_view number, bool mobileBox) const;

    // The row in force for a block of a zone that begins `offset` seconds
    // after the answer on a day of kind `dayKind` (TariffWords.h) at
    // `second` of that day.
    const TariffRow& RowAt(std::uint32_t zone, int dayKind, int second, std::int64_t offset) const;

    // The cost of a call to `number` answered at `answered` (an instant) that
    // lasted `seconds`, with the window's boxes, in the zone's local time.
    // Throws TariffError when no zone takes the number, when the call lies
    // outside the years 1583 to 4099 or is longer than LongestCall, and when
    // its cost is too large to work out; never a wrong cost.
    TariffPrice Price(std::string_view number, std::int64_t answered, std::int64_t seconds, TariffBoxes boxes,
        const ITimeZone& zone) const;
    // The same for an answer at a wall-clock time as the clock gives it: its
    // UTC offset names the instant (LocalTime.h, InstantOf).
    TariffPrice Price(std::string_view number, const LocalDateTime& answered, std::int64_t seconds,
        TariffBoxes boxes, const ITimeZone& zone) const;

    // What a call to `number` would cost if it began at `begins` (a
    // wall-clock time with its UTC offset, as the clock gives "now"): the row
    // in force then (rate, blocks, fee) and a three-minute call's price.
    // Throws as Price does.
    TariffQuote Quote(
        std::string_view number, const LocalDateTime& begins, TariffBoxes boxes, const ITimeZone& zone) const;

private:
    std::string m_label;
    TariffSettings m_settings;
    std::vector<HolidayRule> m_holidays;
    std::vector<TariffZone> m_zones;
    std::vector<TariffRow> m_rows;
    PrefixTable m_prefixes;
    std::optional<std::uint32_t> m_default;
    std::optional<std::uint32_t> m_mobile;
};

} // namespace tellaro

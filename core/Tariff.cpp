#include "core/Tariff.h"

#include "core/LocalTime.h"
#include "core/TariffError.h"
#include "core/TariffPricer.h"
#include "core/TariffWords.h"

#include <utility>

namespace tellaro {

namespace {

constexpr int ThreeMinutes = 180;

} // namespace

Tariff::Tariff(std::string label, TariffSettings settings, std::vector<HolidayRule> holidays,
    std::vector<TariffZone> zones, std::vector<TariffRow> rows, PrefixTable prefixes)
    : m_label(std::move(label))
    , m_settings(std::move(settings))
    , m_holidays(std::move(holidays))
    , m_zones(std::move(zones))
    , m_rows(std::move(rows))
    , m_prefixes(std::move(prefixes))
{
    for (std::uint32_t z = 0; z < m_zones.size(); ++z) {
        if (EqualsIgnoringCase(m_zones[z].Name, "default"))
            m_default = z;
        else if (EqualsIgnoringCase(m_zones[z].Name, "mobile"))
            m_mobile = z;
    }
}

std::string Tariff::NumberDigits(std::string_view number)
{
    std::string digits;
    digits.reserve(number.size());
    for (const char c : number)
        if (c != ' ' && c != '\t' && c != '-' && c != '.' && c != '(' && c != ')' && c != '/')
            digits += c;
    return digits;
}

Tariff::ZoneMatch Tariff::ZoneOf(std::string_view number, bool mobileBox) const
{
    if (mobileBox) {
        if (!m_mobile)
            throw TariffError(m_label + " has no zone for the number " + std::string(number)
                + " with the Mobile box: it has no zone \"mobile\"");
        return { *m_mobile, {}, true };
    }
    const std::string digits = NumberDigits(number);
    if (const auto match = m_prefixes.Longest(digits))
        return { match->zone, digits.substr(0, match->length), false };
    if (!m_default)
        throw TariffError(m_label + " has no zone for the number " + std::string(number)
            + ": no prefix of its [zones] matches it and it has no zone \"default\"");
    return { *m_default, {}, false };
}

const TariffRow& Tariff::RowAt(std::uint32_t zone, int dayKind, int second, std::int64_t offset) const
{
    const auto row = m_zones[zone].Schedule.RowAt(dayKind, second, offset);
    // A checked tariff covers every moment at level 0.
    if (!row)
        throw TariffError(m_label + " has no rate for zone \"" + m_zones[zone].Name + "\" on "
            + DayKindName(dayKind) + " at " + TimeOfDayText(second));
    return m_rows[*row];
}

TariffPrice Tariff::Price(std::string_view number, std::int64_t answered, std::int64_t seconds,
    TariffBoxes boxes, const ITimeZone& zone) const
{
    const ZoneMatch match = ZoneOf(number, boxes.Mobile);
    return TariffPricer(*this, zone, boxes).Price(match, answered, seconds);
}

TariffPrice Tariff::Price(std::string_view number, const LocalDateTime& answered, std::int64_t seconds,
    TariffBoxes boxes, const ITimeZone& zone) const
{
    return Price(number, InstantOf(answered), seconds, boxes, zone);
}

TariffQuote Tariff::Quote(
    std::string_view number, const LocalDateTime& begins, TariffBoxes boxes, const ITimeZone& zone) const
{
    const ZoneMatch match = ZoneOf(number, boxes.Mobile);
    const std::int64_t instant = InstantOf(begins);
    TariffPricer pricer(*this, zone, boxes);
    TariffQuote quote;
    quote.ThreeMinutes = pricer.Price(match, instant, ThreeMinutes);
    const std::int64_t local = instant + zone.UtcOffset(instant);
    const std::int64_t day
        = local >= 0 ? local / SecondsPerDay : -((-local + SecondsPerDay - 1) / SecondsPerDay);
    const TariffRow& row
        = RowAt(match.Zone, pricer.DayKindOf(day), static_cast<int>(local - day * SecondsPerDay), 0);
    quote.Zone = m_zones[match.Zone].Name;
    quote.RowLine = row.Line;
    quote.Rate = row.Rate;
    quote.Unit = m_settings.Unit;
    quote.Blocks = row.Blocks;
    quote.Fee = row.Fee.value_or(0);
    return quote;
}

} // namespace tellaro

#include "core/LocalTime.h"

#include "core/Calendar.h"

#include <algorithm>

namespace tellaro {

namespace {

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

std::int64_t LocalSeconds(const LocalDateTime& time)
{
    return DayNumber(time.Year, time.Month, time.Day) * SecondsPerDay + time.Hour * 3600 + time.Minute * 60
        + time.Second;
}

LocalDateTime LocalDateTimeOf(std::int64_t localSeconds)
{
    const std::int64_t day = FloorDiv(localSeconds, SecondsPerDay);
    const auto second = static_cast<int>(localSeconds - day * SecondsPerDay);
    const CivilDate date = DateOfDay(day);
    LocalDateTime time;
    time.Year = date.Year;
    time.Month = date.Month;
    time.Day = date.Day;
    time.Hour = second / 3600;
    time.Minute = second / 60 % 60;
    time.Second = second % 60;
    return time;
}

std::int64_t InstantOf(const LocalDateTime& time)
{
    return LocalSeconds(time) - static_cast<std::int64_t>(time.UtcOffsetMinutes) * 60;
}

LocalDateTime LocalDateTimeAt(const ITimeZone& zone, std::int64_t instant)
{
    const std::int64_t offset = zone.UtcOffset(instant);
    LocalDateTime time = LocalDateTimeOf(instant + offset);
    time.UtcOffsetMinutes = static_cast<int>(offset / 60);
    return time;
}

std::int64_t InstantOfLocalTime(const ITimeZone& zone, std::int64_t localSeconds)
{
    // The offsets a day before and a day after hold on either side of any
    // change near this time.
    const std::int64_t before = zone.UtcOffset(localSeconds - SecondsPerDay);
    const std::int64_t after = zone.UtcOffset(localSeconds + SecondsPerDay);
    const std::int64_t earlierOffset = std::max(before, after);
    const std::int64_t laterOffset = std::min(before, after);
    if (zone.UtcOffset(localSeconds - earlierOffset) == earlierOffset)
        return localSeconds - earlierOffset;
    if (zone.UtcOffset(localSeconds - laterOffset) == laterOffset)
        return localSeconds - laterOffset;
    return localSeconds - before;
}

std::optional<std::int64_t> FirstOffsetChange(const ITimeZone& zone, std::int64_t from, std::int64_t to)
{
    const std::int64_t offset = zone.UtcOffset(from);
    if (to <= from || zone.UtcOffset(to) == offset)
        return std::nullopt;
    // The offset at `low` is the first one, at `high` another.
    std::int64_t low = from;
    std::int64_t high = to;
    while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        if (zone.UtcOffset(middle) == offset)
            low = middle;
        else
            high = middle;
    }
    return high;
}

} // namespace tellaro

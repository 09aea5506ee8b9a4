#pragma once

#include "core/ITimeZone.h"
#include "core/LocalDateTime.h"

#include <cstdint>
#include <optional>

namespace tellaro {

// Wall-clock times and instants. A wall-clock time is also counted in seconds
// since 1970-01-01 00:00:00, on the local clock's own line ("local seconds"),
// on which every day has 86400 seconds; an instant plus the zone's offset at
// it gives its local seconds.

// The local seconds of a wall-clock time (its milliseconds are dropped).
std::int64_t LocalSeconds(const LocalDateTime& time);

// The wall-clock time of local seconds.
LocalDateTime LocalDateTimeOf(std::int64_t localSeconds);

// The instant a wall-clock time names by the UTC offset it carries, as the
// clock gives it: exact on the nights the clocks change too.
std::int64_t InstantOf(const LocalDateTime& time);

// The wall-clock time of an instant in a zone, with its UTC offset.
LocalDateTime LocalDateTimeAt(const ITimeZone& zone, std::int64_t instant);

// The instant a wall-clock time without its offset names. On the night the clocks go back a time
// of the repeated hour names two instants: the first is taken. On the night
// they go forward a time of the skipped hour names none: it is read with the
// offset before the change, so that 02:30 on a night that jumps from 02:00 to
// 03:00 is the instant the clock shows 03:30.
std::int64_t InstantOfLocalTime(const ITimeZone& zone, std::int64_t localSeconds);

// The first instant after `from` and not after `to` at which the zone's offset
// differs from the one at `from`; none when the offset at `to` is the one at
// `from`. A zone changes its offset at most once in the span it is asked
// about (a day or so: no zone changes its clocks twice within one).
std::optional<std::int64_t> FirstOffsetChange(const ITimeZone& zone, std::int64_t from, std::int64_t to);

} // namespace tellaro

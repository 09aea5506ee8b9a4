#pragma once

#include "core/Calendar.h"

#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// The words of a tariff file as its reader and its messages share them.

// Equal letter for letter, ASCII letters in either case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// ASCII letters made small; other bytes as they are.
std::string LowerCase(std::string_view text);

// Mon, Tue, ... Sun in any case.
std::optional<Weekday> WeekdayNamed(std::string_view text);

// The kinds of day a rate row names: the seven weekdays, then Hol (a day a
// holiday rule names, which is of no weekday).
inline constexpr int DayKinds = 8;
inline constexpr int HolidayKind = 7;
const char* DayKindName(int kind);

// A second of the day as "08:00", "17:59:30"; 86400 is "24:00".
std::string TimeOfDayText(int second);

// A text of the file as a message quotes it: in double quotes, cut after 40
// characters with "..." so that a message stays one readable line.
std::string Quoted(std::string_view text);

} // namespace tellaro

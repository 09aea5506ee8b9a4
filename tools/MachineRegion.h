#pragma once

#include "core/RegionalSettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace tellaro::logtool {

// The machine's regional settings for reading a call log, taken without a
// window library: the decimal and thousands separators, the short date
// pattern in the program's pattern letters, the month names, and the
// currency symbol with its place. What cannot be read keeps the program's
// own default ("." and "m/d/yy" among them).
//
// POSIX (PosixMachineRegion.cpp): from the C library's locale (LC_ALL,
// LC_NUMERIC, LC_TIME, LC_MONETARY, LANG): localeconv, nl_langinfo(D_FMT)
// through DatePatternFromStrftime; the C and POSIX locales give the
// defaults throughout, as the program does with the C locale. The process is
// left in the C locale.
// Windows (Win32MachineRegion.cpp): from the user's regional settings
// (GetLocaleInfoEx), whose short date pattern has the program's letters.
RegionalSettings ReadMachineRegionalSettings();

// A strftime date format as nl_langinfo(D_FMT) gives it ("%d.%m.%Y") in
// the program's pattern letters ("dd.MM.yyyy"): %d dd, %e d, %m MM, %y yy,
// %Y yyyy, %b and %h MMM, %B MMMM, %a ddd, %A dddd, %D and %F as their
// parts; letters outside a conversion are quoted. Nothing for a format with
// a conversion that has no pattern letter.
std::optional<std::string> DatePatternFromStrftime(std::string_view format);

} // namespace tellaro::logtool

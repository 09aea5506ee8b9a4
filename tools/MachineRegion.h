#pragma once

#include "core/RegionalSettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace tellaro::logtool {

// The machine's regional settings for reading a call log, taken without a
// window library from the C library's locale (LC_ALL, LC_NUMERIC, LC_TIME,
// LC_MONETARY, LANG): the decimal and thousands separators (localeconv),
// the short date pattern (nl_langinfo(D_FMT) in the program's pattern
// letters), the month names, and the currency symbol with its place. What
// cannot be read keeps the program's own default ("." and "m/d/yy" among
// them), and the C and POSIX locales give the defaults throughout, as the
// program does with the C locale. The process is left in the C locale.
RegionalSettings ReadMachineRegionalSettings();

// A strftime date format as nl_langinfo(D_FMT) gives it ("%d.%m.%Y") in
// the program's pattern letters ("dd.MM.yyyy"): %d dd, %e d, %m MM, %y yy,
// %Y yyyy, %b and %h MMM, %B MMMM, %a ddd, %A dddd, %D and %F as their
// parts; letters outside a conversion are quoted. Nothing for a format with
// a conversion that has no pattern letter.
std::optional<std::string> DatePatternFromStrftime(std::string_view format);

} // namespace tellaro::logtool

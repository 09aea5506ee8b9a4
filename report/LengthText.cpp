/*
 * Splits a count of seconds into hours, minutes and seconds; hours are not wrapped into days, so
 * 93661 gives "26:01:01".
 */
#include "report/LengthText.h"

#include <cstdio>

namespace tellaro::report {

std::string LengthText(std::int64_t seconds)
{
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart.
    const std::uint64_t magnitude
        = seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    char text[48];
    std::snprintf(text, sizeof text, "%s%llu:%02u:%02u", seconds < 0 ? "-" : "",
        static_cast<unsigned long long>(magnitude / 3600), static_cast<unsigned>(magnitude / 60 % 60),
        static_cast<unsigned>(magnitude % 60));
    return text;
}

} // namespace tellaro::report

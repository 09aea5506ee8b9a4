/*
 * Writes dates and months with zero-padded fields, so that texts with four-digit years sort in
 * date order; March 2024 becomes "2024-03".
 */
#include "report/IsoDate.h"

#include <cstdio>

namespace tellaro::report {

std::string IsoDate(const CallDate& date)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
    return text;
}

std::string IsoMonth(int year, int month)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    return text;
}

} // namespace tellaro::report

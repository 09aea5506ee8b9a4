#pragma once

#include "core/RegionalSettings.h"

#include <array>
#include <string>

namespace tellaro {

// The user's locale as Windows gives it (GetLocaleInfoEx), the items Tellaro
// uses as their texts (UTF-8); an item that cannot be read is empty.
struct WindowsLocale
{
    std::string decimal; // LOCALE_SDECIMAL
    std::string thousand; // LOCALE_STHOUSAND
    std::string currency; // LOCALE_SCURRENCY
    std::string currencyPlacement; // LOCALE_ICURRENCY: "0" to "3"
    std::string dateSeparator; // LOCALE_SDATE
    std::string shortDate; // LOCALE_SSHORTDATE, a picture such as "dd/MM/yyyy"
    std::string timeSeparator; // LOCALE_STIME
    std::string timeFormat; // LOCALE_STIMEFORMAT, a picture such as "h:mm:ss tt"
    std::string twentyFourHours; // LOCALE_ITIME: "0" 12-hour clock, "1" 24-hour clock
    std::string hourLeadingZero; // LOCALE_ITLZERO: "0" or "1"
    std::string markerFirst; // LOCALE_ITIMEMARKPOSN: "0" after the time, "1" in front
    std::string am; // LOCALE_S1159
    std::string pm; // LOCALE_S2359
    std::array<std::string, 12> shortMonths; // LOCALE_SABBREVMONTHNAME1...
    std::array<std::string, 12> longMonths; // LOCALE_SMONTHNAME1...

    // The user's locale (LOCALE_NAME_USER_DEFAULT). Windows only.
    static WindowsLocale OfUser();

    // The regional settings these items give, as the program reads them: the
    // short date's picture with the date separator written "/" and the era
    // left out; the clock from the three numbers (from the time picture where
    // they are missing). An item that is empty or out of range keeps the
    // fallback value of RegionalSettings.
    RegionalSettings Settings() const;
};

} // namespace tellaro

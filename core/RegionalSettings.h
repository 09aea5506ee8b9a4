#pragma once

#include <array>
#include <string>

namespace tellaro {

// Where the currency symbol stands relative to a positive amount.
enum class CurrencyPlacement
{
    Before = 0, // "£1.00"
    After = 1, // "1.00£"
    BeforeWithSpace = 2, // "£ 1.00"
    AfterWithSpace = 3, // "1.00 £"
};

// The user's regional settings, as far as Tellaro uses them. The defaults are
// the values taken when the system's settings cannot be read. Texts are UTF-8.
struct RegionalSettings
{
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";
    std::string CurrencySymbol; // none
    CurrencyPlacement CurrencyFormat = CurrencyPlacement::Before;
    std::string DateSeparator = "/";
    std::string ShortDatePattern = "m/d/yy";
    std::string TimeSeparator = ":";
    bool TwentyFourHourClock = false;
    bool HourLeadingZero = false;
    std::string TimeAMString = "am";
    std::string TimePMString = "pm";
    bool TimeMarkerFirst = false; // the am/pm marker stands in front of the time
    std::array<std::string, 12> ShortMonthNames { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
        "Sep", "Oct", "Nov", "Dec" };
    std::array<std::string, 12> LongMonthNames { "January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December" };
};

} // namespace tellaro

#include "core/WindowsLocale.h"

namespace tellaro {

namespace {

bool DatePatternLetter(char c)
{
    return c == 'd' || c == 'M' || c == 'y';
}

// "dd.MM.yyyy" with "." as the separator -> "dd/MM/yyyy"; quoted text stays
// as it is; letters the program's dates do not know (the era, "g") go.
std::string DatePattern(const std::string& picture, const std::string& separator)
{
    std::string pattern;
    bool quoted = false;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'') {
            quoted = !quoted;
            pattern += c;
            ++i;
        } else if (quoted || DatePatternLetter(c)) {
            pattern += c;
            ++i;
        } else if (!separator.empty() && picture.compare(i, separator.size(), separator) == 0) {
            pattern += '/';
            i += separator.size();
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            ++i;
        } else {
            pattern += c;
            ++i;
        }
    }
    const std::size_t first = pattern.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return pattern.substr(first, pattern.find_last_not_of(' ') - first + 1);
}

// "0" or "1" as false or true; anything else leaves `value` as it is.
void ReadFlag(const std::string& text, bool& value)
{
    if (text == "0")
        value = false;
    else if (text == "1")
        value = true;
}

} // namespace

RegionalSettings WindowsLocale::Settings() const
{
    RegionalSettings r;
    if (!decimal.empty())
        r.DecimalSeparator = decimal;
    if (!thousand.empty())
        r.ThousandSeparator = thousand;
    r.CurrencySymbol = currency;
    if (currencyPlacement.size() == 1 && currencyPlacement[0] >= '0' && currencyPlacement[0] <= '3')
        r.CurrencyFormat = static_cast<CurrencyPlacement>(currencyPlacement[0] - '0');
    if (!dateSeparator.empty())
        r.DateSeparator = dateSeparator;
    const std::string pattern = DatePattern(shortDate, dateSeparator);
    if (!pattern.empty())
        r.ShortDatePattern = pattern;
    if (!timeSeparator.empty())
        r.TimeSeparator = timeSeparator;

    // The clock as the picture shows it, where the numbers are missing.
    const std::size_t hour = timeFormat.find_first_of("hH");
    if (hour != std::string::npos) {
        r.TwentyFourHourClock = timeFormat[hour] == 'H';
        r.HourLeadingZero = hour + 1 < timeFormat.size() && timeFormat[hour + 1] == timeFormat[hour];
        const std::size_t marker = timeFormat.find('t');
        r.TimeMarkerFirst = marker != std::string::npos && marker < hour;
    }
    ReadFlag(twentyFourHours, r.TwentyFourHourClock);
    ReadFlag(hourLeadingZero, r.HourLeadingZero);
    ReadFlag(markerFirst, r.TimeMarkerFirst);
    if (!am.empty())
        r.TimeAMString = am;
    if (!pm.empty())
        r.TimePMString = pm;
    for (std::size_t m = 0; m < 12; ++m) {
        if (!shortMonths[m].empty())
            r.ShortMonthNames[m] = shortMonths[m];
        if (!longMonths[m].empty())
            r.LongMonthNames[m] = longMonths[m];
    }
    return r;
}

} // namespace tellaro

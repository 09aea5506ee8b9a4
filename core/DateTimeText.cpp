#include "core/DateTimeText.h"

#include <cstddef>
#include <string>

namespace tellaro {

namespace {

std::string Unpadded(int value)
{
    return std::to_string(value);
}

std::string TwoDigits(int value)
{
    if (value >= 0 && value < 10)
        return "0" + std::to_string(value);
    return std::to_string(value);
}

std::string FourDigits(int value)
{
    std::string text = std::to_string(value < 0 ? -value : value);
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), '0');
    return value < 0 ? "-" + text : text;
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of the run of the same pattern letter (either case) at `pos`.
std::size_t RunLength(const std::string& pattern, std::size_t pos)
{
    const char letter = Lower(pattern[pos]);
    std::size_t end = pos;
    while (end < pattern.size() && Lower(pattern[end]) == letter)
        ++end;
    return end - pos;
}

const char* const kShortDayNames[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char* const kLongDayNames[]
    = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };

// The English name of the date's day of the week (Gregorian calendar).
std::string DayName(const LocalDateTime& date, bool shortName)
{
    static const int offsets[] = { 0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4 };
    if (date.Month < 1 || date.Month > 12)
        return {};
    long long year = date.Year;
    if (date.Month < 3)
        --year;
    const auto floorDiv
        = [](long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    long long weekday = year + floorDiv(year, 4) - floorDiv(year, 100) + floorDiv(year, 400)
        + offsets[date.Month - 1] + date.Day;
    weekday = ((weekday % 7) + 7) % 7;
    return shortName ? kShortDayNames[weekday] : kLongDayNames[weekday];
}

} // namespace

std::string FormatTimeOfDay(const LocalDateTime& time, const RegionalSettings& regional)
{
    int hour = time.Hour;
    if (!regional.TwentyFourHourClock) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    std::string text = regional.HourLeadingZero ? TwoDigits(hour) : Unpadded(hour);
    text += regional.TimeSeparator + TwoDigits(time.Minute) + regional.TimeSeparator + TwoDigits(time.Second);
    if (regional.TwentyFourHourClock)
        return text;

    const std::string& marker = time.Hour < 12 ? regional.TimeAMString : regional.TimePMString;
    // No blank is added for a marker the settings leave empty.
    if (marker.empty())
        return text;
    return regional.TimeMarkerFirst ? marker + " " + text : text + " " + marker;
}

// Pattern letters are read without regard to case (D and d, M and m, Y and y
// alike), so the fallback pattern "m/d/yy" shows the month first. Runs of a
// letter: d and dd the day, ddd the short and dddd (or longer) the long
// English day name; m and mm the month as a number, mmm the short and
// mmmm (or longer) the long month name; y and yy the last two digits of the
// year, yyy, yyyy (or longer) the full year in at least four digits.
std::string FormatDate(const LocalDateTime& date, const RegionalSettings& regional)
{
    const std::string& pattern = regional.ShortDatePattern;
    const bool validMonth = date.Month >= 1 && date.Month <= 12;
    std::string text;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        switch (Lower(c)) {
        case 'd': {
            const std::size_t run = RunLength(pattern, pos);
            if (run <= 2)
                text += run == 1 ? Unpadded(date.Day) : TwoDigits(date.Day);
            else
                text += DayName(date, run == 3);
            pos += run;
            break;
        }
        case 'm': {
            const std::size_t run = RunLength(pattern, pos);
            if (run >= 3 && validMonth)
                text += run == 3 ? regional.ShortMonthNames[date.Month - 1]
                                 : regional.LongMonthNames[date.Month - 1];
            else
                text += run == 1 ? Unpadded(date.Month) : TwoDigits(date.Month);
            pos += run;
            break;
        }
        case 'y': {
            const std::size_t run = RunLength(pattern, pos);
            if (run <= 2) {
                const int year = date.Year < 0 ? -date.Year : date.Year;
                text += TwoDigits(year % 100);
            } else {
                text += FourDigits(date.Year);
            }
            pos += run;
            break;
        }
        case '/':
            text += regional.DateSeparator;
            ++pos;
            break;
        case '\'':
        case '"': {
            // Quoted text stands for itself; an unclosed quote runs to the end.
            const std::size_t close = pattern.find(c, pos + 1);
            const std::size_t end = close == std::string::npos ? pattern.size() : close;
            text += pattern.substr(pos + 1, end - pos - 1);
            pos = close == std::string::npos ? pattern.size() : close + 1;
            break;
        }
        default:
            text += c;
            ++pos;
            break;
        }
    }
    return text;
}

} // namespace tellaro

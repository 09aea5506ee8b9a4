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
    std::string digits = std::to_string(value);
    if (value >= 0 && value < 10)
        digits.insert(digits.begin(), '0');
    return digits;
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

const char* const ShortDayNames[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char* const LongDayNames[]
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
    return shortName ? ShortDayNames[weekday] : LongDayNames[weekday];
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

std::vector<DatePatternPart> SplitDatePattern(const std::string& pattern, const std::string& dateSeparator)
{
    std::vector<DatePatternPart> parts;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        DatePatternPart part;
        switch (Lower(c)) {
        case 'd':
        case 'm':
        case 'y': {
            part.letters = RunLength(pattern, pos);
            const bool named = part.letters >= 3;
            part.kind = Lower(c) == 'y' ? DatePatternPart::Year
                : Lower(c) == 'd'       ? (named ? DatePatternPart::DayName : DatePatternPart::Day)
                                        : (named ? DatePatternPart::MonthName : DatePatternPart::Month);
            part.shown = pattern.substr(pos, part.letters);
            pos += part.letters;
            break;
        }
        case '/':
            part.text = dateSeparator;
            part.shown = dateSeparator;
            ++pos;
            break;
        case '\'':
        case '"': {
            const std::size_t close = pattern.find(c, pos + 1);
            const std::size_t end = close == std::string::npos ? pattern.size() : close;
            const std::size_t next = close == std::string::npos ? pattern.size() : close + 1;
            part.text = pattern.substr(pos + 1, end - pos - 1);
            part.shown = pattern.substr(pos, next - pos);
            pos = next;
            break;
        }
        default:
            part.text = std::string(1, c);
            part.shown = part.text;
            ++pos;
            break;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string FormatDate(const LocalDateTime& date, const RegionalSettings& regional)
{
    const bool validMonth = date.Month >= 1 && date.Month <= 12;
    std::string text;
    for (const DatePatternPart& part : SplitDatePattern(regional.ShortDatePattern, regional.DateSeparator)) {
        switch (part.kind) {
        case DatePatternPart::Day:
            text += part.letters == 1 ? Unpadded(date.Day) : TwoDigits(date.Day);
            break;
        case DatePatternPart::DayName:
            text += DayName(date, part.letters == 3);
            break;
        case DatePatternPart::Month:
        case DatePatternPart::MonthName:
            if (part.kind == DatePatternPart::MonthName && validMonth)
                text += part.letters == 3 ? regional.ShortMonthNames[date.Month - 1]
                                          : regional.LongMonthNames[date.Month - 1];
            else
                text += part.letters == 1 ? Unpadded(date.Month) : TwoDigits(date.Month);
            break;
        case DatePatternPart::Year:
            if (part.letters <= 2) {
                const int year = date.Year < 0 ? -date.Year : date.Year;
                text += TwoDigits(year % 100);
            } else {
                text += FourDigits(date.Year);
            }
            break;
        case DatePatternPart::Text:
            text += part.text;
            break;
        }
    }
    return text;
}

} // namespace tellaro

#include "core/TariffWords.h"

#include <cstdio>

namespace tellaro {

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr const char* KindNames[DayKinds] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Hol" };

constexpr std::size_t LongestQuote = 40;

} // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = Lower(c);
    return lower;
}

std::optional<Weekday> WeekdayNamed(std::string_view text)
{
    for (int day = 0; day < 7; ++day)
        if (EqualsIgnoringCase(text, KindNames[day]))
            return static_cast<Weekday>(day);
    return std::nullopt;
}

const char* DayKindName(int kind)
{
    return kind >= 0 && kind < DayKinds ? KindNames[kind] : "?";
}

std::string TimeOfDayText(int second)
{
    char text[16];
    if (second % 60 == 0)
        std::snprintf(text, sizeof text, "%02d:%02d", second / 3600, second / 60 % 60);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
    return text;
}

std::string Quoted(std::string_view text)
{
    std::size_t characters = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        // A character starts at every byte but a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && characters++ == LongestQuote)
            break;
        ++end;
    }
    std::string quoted = "\"";
    quoted += text.substr(0, end);
    if (end < text.size())
        quoted += "...";
    return quoted + "\"";
}

} // namespace tellaro

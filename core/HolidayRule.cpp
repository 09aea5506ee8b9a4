#include "core/HolidayRule.h"

#include "core/TariffWords.h"

namespace tellaro {

namespace {

constexpr int LargestEasterDistance = 366;

// The number of a text of exactly `digits` digits, or none.
std::optional<int> FixedDigits(std::string_view text, std::size_t digits)
{
    if (text.size() != digits)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<HolidayRule> Refuse(std::string* problem, const char* why)
{
    if (problem != nullptr)
        *problem = why;
    return std::nullopt;
}

} // namespace

std::optional<HolidayRule> HolidayRule::Read(std::string_view text, std::string* problem)
{
    HolidayRule rule;
    if (text.size() >= 6 && EqualsIgnoringCase(text.substr(0, 6), "easter")) {
        rule.m_kind = Kind::Easter;
        rule.m_day = 0;
        const std::string_view rest = text.substr(6);
        if (rest.empty())
            return rule;
        if ((rest[0] != '+' && rest[0] != '-') || rest.size() < 2 || rest.size() > 4)
            return Refuse(problem, "is not a holiday rule (easter, easter+N or easter-N)");
        const std::optional<int> days = FixedDigits(rest.substr(1), rest.size() - 1);
        if (!days)
            return Refuse(problem, "is not a holiday rule (easter, easter+N or easter-N)");
        if (*days > LargestEasterDistance)
            return Refuse(problem, "is too far from Easter: at most 366 days");
        rule.m_day = rest[0] == '-' ? -*days : *days;
        return rule;
    }

    // The parts between the dashes.
    std::string_view parts[4];
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const std::size_t dash = text.find('-', start);
        if (count == 4)
            return Refuse(problem, "is not a holiday rule (MM-DD, easter+N, MM-Day-N or YYYY-MM-DD)");
        parts[count++] = text.substr(start, dash == std::string_view::npos ? dash : dash - start);
        if (dash == std::string_view::npos)
            break;
        start = dash + 1;
    }
    if (count == 2) {
        const auto month = FixedDigits(parts[0], 2);
        const auto day = FixedDigits(parts[1], 2);
        if (!month || !day)
            return Refuse(problem, "is not a holiday rule (MM-DD, easter+N, MM-Day-N or YYYY-MM-DD)");
        // 29 February is a day of the leap years.
        if (!IsValidDate(2000, *month, *day))
            return Refuse(problem, "is not a day of the year");
        rule.m_kind = Kind::EveryYear;
        rule.m_month = *month;
        rule.m_day = *day;
        return rule;
    }
    if (count == 3 && FixedDigits(parts[0], 4)) {
        const auto year = FixedDigits(parts[0], 4);
        const auto month = FixedDigits(parts[1], 2);
        const auto day = FixedDigits(parts[2], 2);
        if (!month || !day)
            return Refuse(problem, "is not a holiday rule (MM-DD, easter+N, MM-Day-N or YYYY-MM-DD)");
        if (*year < FirstCalendarYear || *year > LastCalendarYear)
            return Refuse(problem, "is outside the years 1583 to 4099");
        if (!IsValidDate(*year, *month, *day))
            return Refuse(problem, "is not a date");
        rule.m_kind = Kind::OneDate;
        rule.m_year = *year;
        rule.m_month = *month;
        rule.m_day = *day;
        return rule;
    }
    if (count == 3) {
        const auto month = FixedDigits(parts[0], 2);
        const auto weekday = WeekdayNamed(parts[1]);
        if (!month || !weekday)
            return Refuse(problem, "is not a holiday rule (MM-DD, easter+N, MM-Day-N or YYYY-MM-DD)");
        if (*month < 1 || *month > 12)
            return Refuse(problem, "is not a month of the year");
        int week = 0;
        if (!EqualsIgnoringCase(parts[2], "last")) {
            const auto n = FixedDigits(parts[2], 1);
            if (!n || *n < 1 || *n > 5)
                return Refuse(problem, "names no week of the month (1 to 5, or last)");
            week = *n;
        }
        rule.m_kind = Kind::NthWeekday;
        rule.m_month = *month;
        rule.m_weekday = *weekday;
        rule.m_day = week;
        return rule;
    }
    return Refuse(problem, "is not a holiday rule (MM-DD, easter+N, MM-Day-N or YYYY-MM-DD)");
}

std::optional<std::int64_t> HolidayRule::DayFor(int year) const
{
    switch (m_kind) {
    case Kind::EveryYear:
        if (!IsValidDate(year, m_month, m_day))
            return std::nullopt;
        return DayNumber(year, m_month, m_day);
    case Kind::Easter:
        return EasterSunday(year) + m_day;
    case Kind::NthWeekday:
        return NthWeekdayOfMonth(year, m_month, m_weekday, m_day);
    case Kind::OneDate:
        if (year != m_year)
            return std::nullopt;
        return DayNumber(m_year, m_month, m_day);
    }
    return std::nullopt;
}

} // namespace tellaro

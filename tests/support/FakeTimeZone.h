#pragma once

#include "core/Calendar.h"
#include "core/ITimeZone.h"

#include <cstdint>

namespace tellaro::test {

// Time zone rules fixed by the test, the same on every platform: a standard
// offset, and optionally the European summer time (one hour more from the
// last Sunday of March to the last Sunday of October, changing at 01:00 UTC)
// as Central Europe (UTC+1, the default) or Britain (UTC+0) has it.
class FakeTimeZone : public ITimeZone
{
public:
    explicit FakeTimeZone(std::int64_t standardOffset = 3600, bool summerTime = true)
        : m_standard(standardOffset)
        , m_summerTime(summerTime)
    { }

    std::int64_t UtcOffset(std::int64_t instant) const override
    {
        if (!m_summerTime)
            return m_standard;
        const std::int64_t day
            = instant >= 0 ? instant / SecondsPerDay : -((-instant + SecondsPerDay - 1) / SecondsPerDay);
        const int year = DateOfDay(day).Year;
        const std::int64_t begins = *NthWeekdayOfMonth(year, 3, Weekday::Sun, 0) * SecondsPerDay + 3600;
        const std::int64_t ends = *NthWeekdayOfMonth(year, 10, Weekday::Sun, 0) * SecondsPerDay + 3600;
        return instant >= begins && instant < ends ? m_standard + 3600 : m_standard;
    }

private:
    std::int64_t m_standard;
    bool m_summerTime;
};

} // namespace tellaro::test

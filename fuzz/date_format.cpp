// The date of the call log: FormatDate with any short date pattern and date
// separator from the regional settings, and FormatTimeOfDay with any time
// settings, on dates the clock can give and on out-of-range ones.

#include "FuzzSupport.h"
#include "core/DateTimeText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tellaro;

namespace {

bool IsPatternChar(char c)
{
    switch (c) {
    case 'd':
    case 'D':
    case 'm':
    case 'M':
    case 'y':
    case 'Y':
    case '/':
    case '\'':
    case '"':
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    LocalDateTime date;
    if (in.ConsumeBool()) {
        // A date the clock gives.
        date.Year = in.ConsumeIntegralInRange(1601, 30827);
        date.Month = in.ConsumeIntegralInRange(1, 12);
        date.Day = in.ConsumeIntegralInRange(1, 31);
        date.Hour = in.ConsumeIntegralInRange(0, 23);
        date.Minute = in.ConsumeIntegralInRange(0, 59);
        date.Second = in.ConsumeIntegralInRange(0, 59);
    } else {
        // Fields out of range must not break the text either.
        date.Year = in.ConsumeIntegralInRange(-99999, 99999);
        date.Month = in.ConsumeIntegralInRange(-20, 20);
        date.Day = in.ConsumeIntegralInRange(-100, 100);
        date.Hour = in.ConsumeIntegralInRange(-30, 30);
        date.Minute = in.ConsumeIntegralInRange(-100, 100);
        date.Second = in.ConsumeIntegralInRange(-100, 100);
    }
    RegionalSettings regional;
    regional.DateSeparator = in.ConsumeRandomLengthString(4);
    regional.TimeSeparator = in.ConsumeRandomLengthString(4);
    regional.TwentyFourHourClock = in.ConsumeBool();
    regional.HourLeadingZero = in.ConsumeBool();
    regional.TimeMarkerFirst = in.ConsumeBool();
    regional.TimeAMString = in.ConsumeRandomLengthString(8);
    regional.TimePMString = in.ConsumeRandomLengthString(8);
    regional.ShortDatePattern = in.ConsumeRemainingBytesAsString();
    const std::string& pattern = regional.ShortDatePattern;

    const std::string text = FormatDate(date, regional);

    // Each pattern character gives at most the longest name, a year or a
    // separator.
    std::size_t longest = 20;
    for (const auto& name : regional.LongMonthNames)
        longest = std::max(longest, name.size());
    longest = std::max(longest, regional.DateSeparator.size());
    FUZZ_CHECK(text.size() <= pattern.size() * longest);

    // A pattern of no pattern characters stands for itself.
    bool literal = true;
    for (char c : pattern)
        literal = literal && !IsPatternChar(c);
    if (literal)
        FUZZ_CHECK(text == pattern);

    // Quoted text stands for itself.
    if (pattern.size() >= 2 && pattern.front() == '\'' && pattern.back() == '\''
        && pattern.find('\'', 1) == pattern.size() - 1)
        FUZZ_CHECK(text == pattern.substr(1, pattern.size() - 2));

    const std::string time = FormatTimeOfDay(date, regional);
    FUZZ_CHECK(!time.empty());
    return 0;
}

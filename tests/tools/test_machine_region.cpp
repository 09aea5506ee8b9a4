// The machine's date form for the log tool, from the C library's strftime
// format in the program's pattern letters, and the defaults where the
// locale gives nothing.

#include "tools/MachineRegion.h"

#include "core/CallLogReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace tellaro;
using namespace tellaro::logtool;

namespace {

TEST(MachineRegion, DatePatternFromStrftime)
{
    struct Case
    {
        const char* format;
        const char* pattern; // nullptr: no pattern
    };
    const Case cases[] = {
        { "%m/%d/%y", "MM/dd/yy" }, // C, en_US
        { "%d.%m.%Y", "dd.MM.yyyy" }, // de_DE
        { "%d/%m/%y", "dd/MM/yy" }, // en_GB
        { "%Y-%m-%d", "yyyy-MM-dd" }, // sv_SE
        { "%F", "yyyy-MM-dd" },
        { "%D", "MM/dd/yy" },
        { "%e/%m/%Y", "d/MM/yyyy" },
        { "%-d.%-m.%Y", "d.M.yyyy" },
        { "%Ey.%Om.%Od", "yy.MM.dd" },
        { "%d %b %Y", "dd MMM yyyy" },
        { "%A, %e de %B de %Y", "dddd, d 'de' MMMM 'de' yyyy" },
        { "%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5",
            "yyyy\xE5\xB9\xB4"
            "MM\xE6\x9C\x88"
            "dd\xE6\x97\xA5" }, // ja_JP
        { "%d'%m\"%y", "dd\"'\"MM'\"'yy" },
        { "%%%d%%%m%%%y", "%dd%MM%yy" },
        { "%H:%M", nullptr },
        { "%x", nullptr },
        { "%d.%m.%", nullptr },
        { "", nullptr },
    };
    for (const Case& c : cases) {
        const auto pattern = DatePatternFromStrftime(c.format);
        if (c.pattern == nullptr)
            EXPECT_FALSE(pattern) << c.format << " gave " << pattern.value_or("");
        else
            EXPECT_EQ(pattern, std::optional<std::string>(c.pattern)) << c.format;
    }
}

// The pattern made from a format reads the dates that format writes.
TEST(MachineRegion, PatternReadsWhatTheFormatWrites)
{
    std::tm day {};
    day.tm_year = 2024 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 15; // two digits: %e pads a one-digit day with a blank, the program never does
    day.tm_wday = 5;
    for (const char* format : { "%m/%d/%y", "%d.%m.%Y", "%Y-%m-%d", "%e/%m/%Y", "%-d.%-m.%Y", "%d %b %Y",
             "%A, %e de %B de %Y", "%d'%m\"%y", "%%%d%%%m%%%y" }) {
        char text[64];
        ASSERT_GT(std::strftime(text, sizeof text, format, &day), 0u) << format;
        RegionalSettings regional;
        regional.ShortDatePattern = *DatePatternFromStrftime(format);
        EXPECT_EQ(CallLogReader(regional).ReadDate(text), (CallDate { 2024, 3, 15 }))
            << format << " wrote \"" << text << "\", read as " << regional.ShortDatePattern;
    }
}

TEST(MachineRegion, CLocaleGivesTheProgramsDefaults)
{
    for (const char* name : { "C", "POSIX", "C.UTF-8", "xx_NONE.UTF-8" }) {
        ::setenv("LC_ALL", name, 1);
        const RegionalSettings r = ReadMachineRegionalSettings();
        EXPECT_EQ(r.DecimalSeparator, ".") << name;
        EXPECT_EQ(r.ThousandSeparator, ",") << name;
        EXPECT_EQ(r.ShortDatePattern, "m/d/yy") << name;
        EXPECT_EQ(r.CurrencySymbol, "") << name;
    }
    ::unsetenv("LC_ALL");
}

} // namespace

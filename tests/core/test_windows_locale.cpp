#include "core/WindowsLocale.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace tellaro;

namespace {

// The items of a few locales as Windows gives them.
WindowsLocale UnitedStates()
{
    WindowsLocale l;
    l.decimal = ".";
    l.thousand = ",";
    l.currency = "$";
    l.currencyPlacement = "0";
    l.dateSeparator = "/";
    l.shortDate = "M/d/yyyy";
    l.timeSeparator = ":";
    l.timeFormat = "h:mm:ss tt";
    l.twentyFourHours = "0";
    l.hourLeadingZero = "0";
    l.markerFirst = "0";
    l.am = "AM";
    l.pm = "PM";
    return l;
}

} // namespace

TEST(WindowsLocale, GivesTheRegionalSettingsAsTheProgramReadsThem)
{
    struct Case
    {
        const char* what;
        void (*change)(WindowsLocale&);
        void (*expect)(const RegionalSettings&);
    };
    const Case cases[] = {
        { "United States", [](WindowsLocale&) {},
            [](const RegionalSettings& r) {
                EXPECT_EQ(r.DecimalSeparator, ".");
                EXPECT_EQ(r.ThousandSeparator, ",");
                EXPECT_EQ(r.CurrencySymbol, "$");
                EXPECT_EQ(r.CurrencyFormat, CurrencyPlacement::Before);
                EXPECT_EQ(r.ShortDatePattern, "M/d/yyyy");
                EXPECT_FALSE(r.TwentyFourHourClock);
                EXPECT_FALSE(r.HourLeadingZero);
                EXPECT_FALSE(r.TimeMarkerFirst);
                EXPECT_EQ(r.TimeAMString, "AM");
            } },
        { "Germany: comma decimals, the symbol behind with a blank, dots in the date",
            [](WindowsLocale& l) {
                l.decimal = ",";
                l.thousand = ".";
                l.currency = "\xE2\x82\xAC";
                l.currencyPlacement = "3";
                l.dateSeparator = ".";
                l.shortDate = "dd.MM.yyyy";
                l.timeFormat = "HH:mm:ss";
                l.twentyFourHours = "1";
                l.hourLeadingZero = "1";
                l.am = l.pm = "";
            },
            [](const RegionalSettings& r) {
                EXPECT_EQ(r.DecimalSeparator, ",");
                EXPECT_EQ(r.ThousandSeparator, ".");
                EXPECT_EQ(r.CurrencyFormat, CurrencyPlacement::AfterWithSpace);
                EXPECT_EQ(r.DateSeparator, ".");
                EXPECT_EQ(r.ShortDatePattern, "dd/MM/yyyy");
                EXPECT_TRUE(r.TwentyFourHourClock);
                EXPECT_TRUE(r.HourLeadingZero);
                EXPECT_EQ(r.TimeAMString, "am") << "an empty marker keeps the fallback";
            } },
        { "Slovakia: a separator of two characters",
            [](WindowsLocale& l) {
                l.dateSeparator = ". ";
                l.shortDate = "d. M. yyyy";
            },
            [](const RegionalSettings& r) { EXPECT_EQ(r.ShortDatePattern, "d/M/yyyy"); } },
        { "Korea: the marker in front of the time",
            [](WindowsLocale& l) {
                l.shortDate = "yyyy-MM-dd";
                l.dateSeparator = "-";
                l.timeFormat = "tt h:mm:ss";
                l.markerFirst = "1";
                l.am = "\xEC\x98\xA4\xEC\xA0\x84";
            },
            [](const RegionalSettings& r) {
                EXPECT_EQ(r.ShortDatePattern, "yyyy/MM/dd");
                EXPECT_TRUE(r.TimeMarkerFirst);
                EXPECT_EQ(r.TimeAMString, "\xEC\x98\xA4\xEC\xA0\x84");
            } },
        { "the era and quoted text in the date",
            [](WindowsLocale& l) { l.shortDate = "gg yyyy/M/d 'de' MM"; },
            [](const RegionalSettings& r) { EXPECT_EQ(r.ShortDatePattern, "yyyy/M/d 'de' MM"); } },
        { "the numbers missing: the clock from the time picture",
            [](WindowsLocale& l) {
                l.twentyFourHours = l.hourLeadingZero = l.markerFirst = "";
                l.timeFormat = "tt hh:mm:ss";
            },
            [](const RegionalSettings& r) {
                EXPECT_FALSE(r.TwentyFourHourClock);
                EXPECT_TRUE(r.HourLeadingZero);
                EXPECT_TRUE(r.TimeMarkerFirst);
            } },
        { "nothing readable: the fallback values", [](WindowsLocale& l) { l = WindowsLocale {}; },
            [](const RegionalSettings& r) {
                const RegionalSettings fallback;
                EXPECT_EQ(r.DecimalSeparator, fallback.DecimalSeparator);
                EXPECT_EQ(r.ThousandSeparator, fallback.ThousandSeparator);
                EXPECT_EQ(r.CurrencySymbol, "");
                EXPECT_EQ(r.ShortDatePattern, fallback.ShortDatePattern);
                EXPECT_EQ(r.TimeSeparator, fallback.TimeSeparator);
                EXPECT_EQ(r.TwentyFourHourClock, fallback.TwentyFourHourClock);
                EXPECT_EQ(r.LongMonthNames, fallback.LongMonthNames);
            } },
        { "a placement out of range keeps the symbol in front",
            [](WindowsLocale& l) { l.currencyPlacement = "7"; },
            [](const RegionalSettings& r) { EXPECT_EQ(r.CurrencyFormat, CurrencyPlacement::Before); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowsLocale locale = UnitedStates();
        c.change(locale);
        c.expect(locale.Settings());
    }
}

#ifdef _WIN32
// The system's own items (under Wine, the locale of the test's environment).
TEST(WindowsLocale, ReadsTheUsersLocaleFromTheSystem)
{
    const WindowsLocale user = WindowsLocale::OfUser();
    EXPECT_FALSE(user.decimal.empty());
    EXPECT_FALSE(user.shortDate.empty());
    EXPECT_FALSE(user.longMonths[0].empty());
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SNAME, name, LOCALE_NAME_MAX_LENGTH);
    if (std::wstring(name) != L"en-US")
        GTEST_SKIP()
            << "the values are checked for the locale en-US, the one of a test environment without LANG";
    const RegionalSettings r = user.Settings();
    EXPECT_EQ(r.DecimalSeparator, ".");
    EXPECT_EQ(r.CurrencySymbol, "$");
    EXPECT_EQ(r.ShortDatePattern, "M/d/yyyy");
    EXPECT_FALSE(r.TwentyFourHourClock);
    EXPECT_EQ(r.LongMonthNames[0], "January");
}
#endif

#include "core/DecimalText.h"

#include "core/Errors.h"
#include "support/TempFolder.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tellaro;

namespace {

RegionalSettings WithSeparator(const std::string& separator)
{
    RegionalSettings regional;
    regional.DecimalSeparator = separator;
    return regional;
}

struct Accepted
{
    std::string text;
    std::string separator;
    long double value;
};

TEST(StrToFloat, ReadsNumbersInTheRegionalForm)
{
    const std::vector<Accepted> cases {
        { "1", ".", 1.0L },
        { "1.5", ".", 1.5L },
        { "   1.5   ", ".", 1.5L },
        { "-2", ".", -2.0L },
        { "+3", ".", 3.0L },
        { ".5", ".", 0.5L },
        { "5.", ".", 5.0L },
        { "007", ".", 7.0L },
        { "1e3", ".", 1000.0L },
        { "1E+3", ".", 1000.0L },
        { "2.5e-2", ".", 0.025L },
        { "-1.25E2 ", ".", -125.0L },
        { "0.1", ".", 0.1L },
        { "1,5", ",", 1.5L },
        { " -0,25e1 ", ",", -2.5L },
        { ",75", ",", 0.75L },
        // The separator is UTF-8 in the settings and Windows-1252 in the text.
        { "1\xB7"
          "5",
            "\u00B7", 1.5L },
        // A separator of more than one character.
        { "1::5", "::", 1.5L },
        // A separator with no Windows-1252 form: only whole numbers can be read.
        { "15", "\u066B", 15.0L },
        // An empty separator: likewise.
        { "42", "", 42.0L },
        { "1e-5000", ".", 0.0L },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "' with separator '" + c.separator + "'");
        EXPECT_EQ(StrToFloat(c.text, WithSeparator(c.separator)), c.value);
    }
}

TEST(StrToFloat, KeepsExtendedPrecision)
{
    const long double value = StrToFloat("0.1", RegionalSettings {});
    EXPECT_EQ(value, 0.1L);
    EXPECT_NE(value, static_cast<long double>(0.1));
    EXPECT_TRUE(std::signbit(StrToFloat("-0", RegionalSettings {})));
}

struct Refused
{
    std::string text;
    std::string separator;
};

TEST(StrToFloat, RefusesEverythingElse)
{
    const std::vector<Refused> cases {
        { "", "." },
        { "   ", "." },
        { "abc", "." },
        { ".", "." },
        { "-", "." },
        { "+-1", "." },
        { "- 1", "." },
        { "1 2", "." },
        { "1.2.3", "." },
        { "1..", "." },
        { "1,000", "." }, // thousands separator
        { "1,5", "." },
        { "1.5", "," }, // the point where the separator is a comma
        { "1,5,0", "," },
        { "\t1", "." },
        { "1\t", "." },
        { "\xA0"
          "1",
            "." }, // non-breaking space
        { "\xA3"
          "1",
            "." }, // pound sign
        { "1\xA3", "." },
        { "$1", "." },
        { "1e", "." },
        { "1e+", "." },
        { "1E-", "." },
        { "e5", "." },
        { ".e5", "." },
        { "1 e5", "." },
        { "1e 5", "." },
        { "1e5.0", "." },
        { "inf", "." },
        { "nan", "." },
        { "0x10", "." },
        { "1e5000", "." }, // too large even for extended precision
        { "1.5", "\u066B" },
        { "1.5", "" },
        { std::string("1\0", 2), "." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "' with separator '" + c.separator + "'");
        EXPECT_THROW(StrToFloat(c.text, WithSeparator(c.separator)), ConvertError);
    }
}

TEST(StrToFloat, ErrorNamesTheTextInUtf8)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "", "'' is not a valid floating point value" },
        { "abc", "'abc' is not a valid floating point value" },
        { " 1x ", "' 1x ' is not a valid floating point value" },
        { "\x80"
          "5",
            "'\u20AC5' is not a valid floating point value" },
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(InvalidFloatMessage(text), message);
        if (const auto e = test::Thrown<ConvertError>([&] { StrToFloat(text, RegionalSettings {}); })) {
            EXPECT_EQ(std::string(e->what()), message);
        }
    }
}

// Switches LC_NUMERIC to a locale whose decimal separator is a comma: an
// installed one, or else one built with localedef into a temporary folder.
class CommaLocale
{
public:
    CommaLocale()
        : m_saved(std::setlocale(LC_NUMERIC, nullptr))
    {
#ifdef _WIN32
        // Windows' own names; its C library keeps no other form of a locale.
        for (const char* name : { "German_Germany.1252", "de-DE", "French_France.1252", "fr-FR" }) {
#else
        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" }) {
#endif
            if (std::setlocale(LC_NUMERIC, name) != nullptr) {
                m_active = true;
                return;
            }
        }
#ifndef _WIN32
        const std::string command
            = "localedef -i de_DE -f UTF-8 '" + m_folder.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        setenv("LOCPATH", m_folder.Path().c_str(), 1);
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
#endif
    }
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, m_saved.c_str());
#ifndef _WIN32
        unsetenv("LOCPATH");
#endif
    }
    bool Active() const
    {
        return m_active;
    }

private:
    std::string m_saved;
    test::TempFolder m_folder;
    bool m_active = false;
};

TEST(StrToFloat, DoesNotDependOnTheProcessLocale)
{
    CommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no locale with a decimal comma is available and localedef could not build one";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    EXPECT_EQ(StrToFloat("1.5", RegionalSettings {}), 1.5L);
    EXPECT_THROW(StrToFloat("1,5", RegionalSettings {}), ConvertError);
    EXPECT_EQ(StrToFloat("1,5", WithSeparator(",")), 1.5L);
    EXPECT_THROW(StrToFloat("1.5", WithSeparator(",")), ConvertError);
}

} // namespace

/*
 * Builds regional settings from the POSIX locale that the environment names. Each category is
 * switched on in turn and its texts are copied out; a category that is missing or a plain C locale
 * leaves the defaults of RegionalSettings standing. The locale belongs to the whole process, so no
 * other thread should depend on it meanwhile.
 */
#include "tools/MachineRegion.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace tellaro::logtool {

namespace {

bool IsCLocale(const char* name)
{
    // setlocale returns null when the machine lacks the locale asked for.
    if (name == nullptr)
        return true;
    const std::string_view n(name);
    // The prefix covers names such as "C.UTF-8", which differ from "C" in character set.
    return n == "C" || n == "POSIX" || n.starts_with("C.");
}

// Sets one category from the environment; false when it is the C locale or
// the environment names a locale this machine does not have.
bool UseEnvironment(int category)
{
    return !IsCLocale(std::setlocale(category, ""));
}

bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A text of the locale, when it can be taken as UTF-8.
std::optional<std::string> LocaleText(const char* text, bool utf8)
{
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    if (!utf8 && !IsAscii(text))
        return std::nullopt;
    // Copied, since later setlocale or nl_langinfo calls may overwrite the C library's buffer.
    return std::string(text);
}

} // namespace

RegionalSettings ReadMachineRegionalSettings()
{
    RegionalSettings r;
    // The character set decides whether the locale's texts are UTF-8.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8
        = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);

    if (UseEnvironment(LC_NUMERIC)) {
        const std::lconv* conv = std::localeconv();
        if (const auto point = LocaleText(conv->decimal_point, utf8))
            r.DecimalSeparator = *point;
        // Unlike the decimal point, an empty or unusable separator replaces the default: the
        // numbers are then not grouped.
        r.ThousandSeparator = LocaleText(conv->thousands_sep, utf8).value_or(std::string());
    }
    if (UseEnvironment(LC_MONETARY)) {
        const std::lconv* conv = std::localeconv();
        if (const auto symbol = LocaleText(conv->currency_symbol, utf8)) {
            r.CurrencySymbol = *symbol;
            const bool before = conv->p_cs_precedes == 1;
            const bool blank = conv->p_sep_by_space == 1;
            // With p_cs_precedes 0 and p_sep_by_space 1 the result is AfterWithSpace.
            r.CurrencyFormat = before
                ? (blank ? CurrencyPlacement::BeforeWithSpace : CurrencyPlacement::Before)
                : (blank ? CurrencyPlacement::AfterWithSpace : CurrencyPlacement::After);
        }
    }
    if (UseEnvironment(LC_TIME)) {
        if (const auto format = LocaleText(nl_langinfo(D_FMT), utf8))
            if (const auto pattern = DatePatternFromStrftime(*format))
                r.ShortDatePattern = *pattern;
        // Month 0 reads ABMON_1 and MON_1, month 11 ABMON_12 and MON_12; an unusable name keeps
        // its default.
        for (int m = 0; m < 12; ++m) {
            if (const auto name = LocaleText(nl_langinfo(static_cast<nl_item>(ABMON_1 + m)), utf8))
                r.ShortMonthNames[static_cast<std::size_t>(m)] = *name;
            if (const auto name = LocaleText(nl_langinfo(static_cast<nl_item>(MON_1 + m)), utf8))
                r.LongMonthNames[static_cast<std::size_t>(m)] = *name;
        }
    }
    // Later C library number formatting and parsing must not follow the environment.
    std::setlocale(LC_ALL, "C");
    return r;
}

} // namespace tellaro::logtool

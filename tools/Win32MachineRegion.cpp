#include "tools/MachineRegion.h"

#include <windows.h>

#include <string>

namespace tellaro::logtool {

namespace {

// One of the user's regional texts as UTF-8; nothing when there is none.
std::optional<std::string> LocaleText(LCTYPE type)
{
    wchar_t wide[128];
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, wide, 128);
    if (length <= 1)
        return std::nullopt;
    char utf8[512];
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, length - 1, utf8, sizeof utf8, nullptr, nullptr);
    if (size <= 0)
        return std::nullopt;
    return std::string(utf8, static_cast<std::size_t>(size));
}

} // namespace

RegionalSettings ReadMachineRegionalSettings()
{
    // The short date pattern of the user's settings is in the program's own
    // pattern letters already (d dd M MM MMM MMMM yy yyyy, quoted text), its
    // separator written out.
    RegionalSettings r;
    if (const auto point = LocaleText(LOCALE_SDECIMAL))
        r.DecimalSeparator = *point;
    r.ThousandSeparator = LocaleText(LOCALE_STHOUSAND).value_or(std::string());
    if (const auto symbol = LocaleText(LOCALE_SCURRENCY)) {
        r.CurrencySymbol = *symbol;
        // 0 "£1", 1 "1£", 2 "£ 1", 3 "1 £": CurrencyPlacement's order.
        if (const auto placement = LocaleText(LOCALE_ICURRENCY);
            placement && placement->size() == 1 && (*placement)[0] >= '0' && (*placement)[0] <= '3')
            r.CurrencyFormat = static_cast<CurrencyPlacement>((*placement)[0] - '0');
    }
    // The date separator stays the default "/", so that a "/" in the pattern
    // reads as itself.
    if (const auto pattern = LocaleText(LOCALE_SSHORTDATE))
        r.ShortDatePattern = *pattern;
    for (int m = 0; m < 12; ++m) {
        if (const auto name = LocaleText(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + m)))
            r.ShortMonthNames[static_cast<std::size_t>(m)] = *name;
        if (const auto name = LocaleText(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + m)))
            r.LongMonthNames[static_cast<std::size_t>(m)] = *name;
    }
    return r;
}

} // namespace tellaro::logtool

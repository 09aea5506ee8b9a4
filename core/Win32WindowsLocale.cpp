#include "core/WindowsLocale.h"

#include <windows.h>

namespace tellaro {

namespace {

// One item of the user's locale in UTF-8; empty when it cannot be read.
std::string Item(LCTYPE type)
{
    wchar_t buffer[128] = {};
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
    if (length <= 1)
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, buffer, length - 1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, buffer, length - 1, text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace

WindowsLocale WindowsLocale::OfUser()
{
    WindowsLocale l;
    l.decimal = Item(LOCALE_SDECIMAL);
    l.thousand = Item(LOCALE_STHOUSAND);
    l.currency = Item(LOCALE_SCURRENCY);
    l.currencyPlacement = Item(LOCALE_ICURRENCY);
    l.dateSeparator = Item(LOCALE_SDATE);
    l.shortDate = Item(LOCALE_SSHORTDATE);
    l.timeSeparator = Item(LOCALE_STIME);
    l.timeFormat = Item(LOCALE_STIMEFORMAT);
    l.twentyFourHours = Item(LOCALE_ITIME);
    l.hourLeadingZero = Item(LOCALE_ITLZERO);
    l.markerFirst = Item(LOCALE_ITIMEMARKPOSN);
    l.am = Item(LOCALE_S1159);
    l.pm = Item(LOCALE_S2359);
    for (LCTYPE m = 0; m < 12; ++m) {
        l.shortMonths[m] = Item(LOCALE_SABBREVMONTHNAME1 + m);
        l.longMonths[m] = Item(LOCALE_SMONTHNAME1 + m);
    }
    return l;
}

} // namespace tellaro

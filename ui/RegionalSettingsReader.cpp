#include "ui/RegionalSettingsReader.h"

#include "core/WindowsLocale.h"

#include <QRegularExpression>

namespace tellaro::ui {

namespace {

bool IsPatternLetter(QChar c)
{
    return c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y');
}

// Qt's short date format uses the same letters for day, month and year; the
// first character between two fields is the date separator, written as "/".
void ReadDatePattern(const QString& format, RegionalSettings& r)
{
    QString pattern;
    QString separator;
    bool inQuote = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            inQuote = !inQuote;
            pattern += c;
        } else if (inQuote || IsPatternLetter(c)) {
            pattern += c;
        } else if (c.isLetter()) {
            // Letters Tellaro's dates do not know (day names, eras): drop them.
        } else if (separator.isEmpty() && i > 0 && IsPatternLetter(format[i - 1]) && !c.isSpace()) {
            separator = c;
            pattern += QLatin1Char('/');
        } else if (!separator.isEmpty() && c == separator[0]) {
            pattern += QLatin1Char('/');
        } else {
            pattern += c;
        }
    }
    pattern = pattern.trimmed();
    if (!pattern.isEmpty())
        r.ShortDatePattern = pattern.toStdString();
    if (!separator.isEmpty())
        r.DateSeparator = separator.toStdString();
}

void ReadTimeFormat(const QString& format, RegionalSettings& r)
{
    const qsizetype hour = format.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    if (hour < 0)
        return;
    const qsizetype marker = format.indexOf(QRegularExpression(QStringLiteral("[aA][pP]?")));
    r.TwentyFourHourClock = marker < 0;
    r.TimeMarkerFirst = marker >= 0 && marker < hour;
    r.HourLeadingZero = hour + 1 < format.size() && format[hour + 1] == format[hour];
    qsizetype after = hour;
    while (after < format.size() && (format[after] == QLatin1Char('h') || format[after] == QLatin1Char('H')))
        ++after;
    if (after < format.size() && !format[after].isLetter() && !format[after].isSpace())
        r.TimeSeparator = QString(format[after]).toStdString();
}

void ReadCurrencyPlacement(const QLocale& locale, RegionalSettings& r)
{
    const QString symbol = locale.currencySymbol();
    if (symbol.isEmpty())
        return;
    r.CurrencySymbol = symbol.toStdString();
    const QString sample = locale.toCurrencyString(1.0);
    const qsizetype at = sample.indexOf(symbol);
    const qsizetype digit = sample.indexOf(QRegularExpression(QStringLiteral("\\d")));
    if (at < 0 || digit < 0)
        return;
    const bool before = at < digit;
    const QString between = before
        ? sample.mid(at + symbol.size(), digit - at - symbol.size())
        : sample.mid(sample.lastIndexOf(QRegularExpression(QStringLiteral("\\d"))) + 1,
            at - sample.lastIndexOf(QRegularExpression(QStringLiteral("\\d"))) - 1);
    const bool blank = !between.isEmpty() && between.trimmed().isEmpty();
    if (before)
        r.CurrencyFormat = blank ? CurrencyPlacement::BeforeWithSpace : CurrencyPlacement::Before;
    else
        r.CurrencyFormat = blank ? CurrencyPlacement::AfterWithSpace : CurrencyPlacement::After;
}

} // namespace

RegionalSettings ReadRegionalSettings(const QLocale& locale)
{
    RegionalSettings r;
    if (locale.language() == QLocale::C)
        return r;
    if (!locale.decimalPoint().isEmpty())
        r.DecimalSeparator = locale.decimalPoint().toStdString();
    r.ThousandSeparator = locale.groupSeparator().toStdString();
    ReadCurrencyPlacement(locale, r);
    ReadDatePattern(locale.dateFormat(QLocale::ShortFormat), r);
    ReadTimeFormat(locale.timeFormat(QLocale::LongFormat), r);
    if (!r.TwentyFourHourClock) {
        if (!locale.amText().isEmpty())
            r.TimeAMString = locale.amText().toStdString();
        if (!locale.pmText().isEmpty())
            r.TimePMString = locale.pmText().toStdString();
    }
    for (int m = 1; m <= 12; ++m) {
        r.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat).toStdString();
        r.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat).toStdString();
    }
    return r;
}

RegionalSettings ReadSystemRegionalSettings()
{
#ifdef _WIN32
    return WindowsLocale::OfUser().Settings();
#else
    return ReadRegionalSettings(QLocale::system());
#endif
}

} // namespace tellaro::ui

#include "core/JournalFormat.h"

#include "core/CostText.h"
#include "core/Cp1252.h"
#include "core/Rates.h"
#include "core/RegionalSettings.h"
#include "core/SpreadsheetCell.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace tellaro {

namespace {

constexpr int MostOffsetMinutes = 18 * 60;

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// `count` digits at `pos`, as a number; -1 when they are not all digits.
int Digits(std::string_view text, std::size_t pos, std::size_t count)
{
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Whether a cell of UTF-8 text must be quoted: RFC 4180's comma, quote and
// line ends, any other control character or line separator a reader could
// take for the end of a line or hide, and blanks a spreadsheet would trim.
bool NeedsQuotes(std::string_view cell)
{
    if (cell.empty())
        return false;
    if (cell.front() == ' ' || cell.back() == ' ')
        return true;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const auto c = static_cast<unsigned char>(cell[i]);
        if (c < 0x20 || c == 0x7F || c == ',' || c == '"')
            return true;
        const auto next = [&](std::size_t k) {
            return i + k < cell.size() ? static_cast<unsigned char>(cell[i + k]) : 0;
        };
        if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F)
            return true; // C1, U+0080 to U+009F
        if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9))
            return true; // U+2028, U+2029
    }
    return false;
}

} // namespace

std::string StartText(const LocalDateTime& t)
{
    const int offset = t.UtcOffsetMinutes;
    const int magnitude = std::abs(offset);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.Year, t.Month, t.Day,
        t.Hour, t.Minute, t.Second, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

std::optional<LocalDateTime> ReadStartText(std::string_view text)
{
    // 2027-01-04T17:59:30+01:00
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':'
        || text[16] != ':' || (text[19] != '+' && text[19] != '-') || text[22] != ':')
        return std::nullopt;
    LocalDateTime t;
    t.Year = Digits(text, 0, 4);
    t.Month = Digits(text, 5, 2);
    t.Day = Digits(text, 8, 2);
    t.Hour = Digits(text, 11, 2);
    t.Minute = Digits(text, 14, 2);
    t.Second = Digits(text, 17, 2);
    const int hours = Digits(text, 20, 2);
    const int minutes = Digits(text, 23, 2);
    if (t.Year < 1 || t.Month < 1 || t.Month > 12 || t.Day < 1 || t.Day > DaysInMonth(t.Year, t.Month)
        || t.Hour < 0 || t.Hour > 23 || t.Minute < 0 || t.Minute > 59 || t.Second < 0 || t.Second > 60
        || hours < 0 || minutes < 0 || minutes > 59)
        return std::nullopt;
    const int offset = hours * 60 + minutes;
    if (offset > MostOffsetMinutes)
        return std::nullopt;
    t.UtcOffsetMinutes = text[19] == '-' ? -offset : offset;
    return t;
}

std::string JournalCell(std::string_view utf8)
{
    const std::string cell = GuardedCell(utf8);
    if (!NeedsQuotes(cell))
        return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string JournalRecord(const CallRecord& call)
{
    const RegionalSettings point; // the defaults: a point before the decimals
    const std::string fields[] = {
        StartText(call.start),
        std::to_string(call.seconds),
        Cp1252ToUtf8(call.name),
        Cp1252ToUtf8(call.number),
        Cp1252ToUtf8(call.dialled),
        Cp1252ToUtf8(call.line),
        call.carrier ? Cp1252ToUtf8(call.carrierCaption) : std::string(),
        Cp1252ToUtf8(call.zone),
        call.tariff.empty() ? RateFileName(call.carrier) : Cp1252ToUtf8(call.tariff),
        FormatCostFixed(call.cost, point),
        CallOutcomeText(call.outcome),
    };
    std::string record;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (i > 0)
            record += ',';
        record += JournalCell(fields[i]);
    }
    return record + "\r\n";
}

} // namespace tellaro

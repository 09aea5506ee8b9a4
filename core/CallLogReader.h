#pragma once

#include "core/AnsiString.h"
#include "core/RegionalSettings.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// A calendar date (Gregorian).
struct CallDate
{
    int Year = 0;
    int Month = 0; // 1..12
    int Day = 0; // 1..31
    auto operator<=>(const CallDate&) const = default;
};

// One call of the log as read back. Number and Name are the log's 8-bit
// (Windows-1252) bytes, views into the text being read: they hold as long as
// that text (CallLogReader::Read), or while the call is handed over
// (ReadFile, ReadBytes).
struct LoggedCall
{
    std::size_t Line = 0; // 1-based, counted as the program loads the log
    std::string_view Number;
    std::string_view Name;
    std::int64_t Cost = 0; // thousandths of the currency unit, exactly as logged
    CallDate Date;
};

// A line that does not read as a call. It is skipped, never guessed at.
struct UnreadableLogLine
{
    std::size_t Line = 0;
    std::string_view Text; // the line's 8-bit bytes, a view as LoggedCall's
    std::string Reason; // English, UTF-8
};

// Reads the call log "Log.txt" back into calls, by the rules the program
// writes it with (CallLog, FinishCall's line, the cost's fixed form, the
// short date pattern):
//
// - The file's bytes become lines exactly as the call window loads them (a
//   carriage return, a line feed or both end a line; a zero byte ends the
//   text; the last line may lack its line end).
// - Empty lines, lines of blanks and the header "Number,Name,Cost,Date"
//   (wherever it stands: a log deleted while the program ran gets a second
//   one) hold no call and are passed over.
// - Every other line is Number,Name,Cost,Date with no quoting: the number is
//   the first field, the date the last, the cost the two fields before the
//   date when they form a cost text together (a comma decimal separator
//   splits it), otherwise the one field before the date, and the name
//   everything between the number and the cost, commas included.
// - The cost is the fixed form (an optional minus, digits, the decimal
//   separator, three decimals) or the short scientific form of costs from
//   10,000,000 on (1.234568E7, 1E7); nothing else is a cost. Costs of
//   10^15 currency units and more (which only a rate the program now
//   refuses could give) are too large to count: such a line is not a call,
//   and its reason says so.
// - The date follows the short date pattern (the letters FormatDate knows).
//   A day or month reads as one or two digits and a year as two or four,
//   whatever the pattern's letter count, so that a pattern that differs from
//   the writer's only in padding or in the year's length still reads the
//   log. A two-digit year yy is 19yy from 69 on and 20yy below. The date must
//   exist in the calendar.
class CallLogReader
{
public:
    using CallSink = std::function<void(const LoggedCall&)>;
    using UnreadableSink = std::function<void(const UnreadableLogLine&)>;

    // The decimal separator, the short date pattern with its date separator
    // and the month names are taken from `regional` (UTF-8, compared in
    // Windows-1252 as the log holds them).
    explicit CallLogReader(const RegionalSettings& regional);

    // The text of the log file at `path` as the call window loads it
    // (LoadedText): its lines end in carriage return and line feed. A file
    // that cannot be opened throws FileError "Cannot open file %s"; one that
    // cannot be read, the system's FileError.
    static AnsiString LoadFile(const std::string& path);

    // How far Read went through a text.
    struct TextRead
    {
        std::size_t lines = 0; // counted as the program loads them
        std::size_t size = 0; // up to the zero byte that ended the text; the whole view without one
    };

    // Reads a loaded text, or a log file's bytes as they lie (the same lines
    // either way: a carriage return, a line feed or both end a line, a zero
    // byte ends the text): each call in the order of the lines goes to
    // `call`, each line that is not a call, a header or blank goes to
    // `unreadable`. The views handed over point into `text`. A piece of a
    // log cut just after a line end reads as those lines of the log would,
    // their numbers counted from the piece's first line.
    TextRead Read(std::string_view text, const CallSink& call, const UnreadableSink& unreadable) const;

    // LoadFile and Read in one; the views hold while they are handed over.
    void ReadFile(const std::string& path, const CallSink& call, const UnreadableSink& unreadable) const;

    // The same for the bytes of a log file.
    void ReadBytes(std::string bytes, const CallSink& call, const UnreadableSink& unreadable) const;

    // One line without its line end. Returns nothing for a line that is not
    // a call and then sets `reason` (when given) to why.
    std::optional<LoggedCall> ReadLine(std::string_view line, std::string* reason = nullptr) const;

    // A cost text in thousandths; nothing for any other text and for costs
    // of 10^15 currency units and more.
    std::optional<std::int64_t> ReadCost(std::string_view text) const;

    // True for a cost text of the program's forms of 10^15 currency units
    // and more (6.666667E304): a cost, but one no 64 bits of thousandths
    // count. A line holding one is named as such, not as "not a cost".
    bool IsCostTooLarge(std::string_view text) const;

    // A date text (8-bit) as the short date pattern writes it.
    std::optional<CallDate> ReadDate(std::string_view text) const;

    // The pattern the dates are read with, the date separator in place of
    // "/" (UTF-8).
    const std::string& DatePattern() const { return m_datePattern; }

    // False when the pattern lacks a day, a month or a year: then no date
    // reads.
    bool DatePatternComplete() const;

private:
    enum class CostText
    {
        Cost,
        NotACost,
        TooLarge,
    };
    // The full rules of a cost text; the value when it is a Cost.
    CostText ParseCost(std::string_view text, std::int64_t& value) const;

    // One element of the short date pattern.
    struct DateItem
    {
        enum Kind
        {
            Day, // d, dd
            Month, // M, MM
            Year, // y, yy, yyyy: two or four digits
            ShortMonthName, // MMM
            LongMonthName, // MMMM
            DayName, // ddd, dddd: the English day name the writer puts there
            Text, // the date separator, quoted text, any other character
        } kind;
        std::string text; // Text only, Windows-1252
        std::size_t width = 0; // digits the writer puts there (0: one or two)
        // Numbers: the most digits read, and whether another number follows
        // without anything between (then `width` tells where this one ends).
        std::size_t maxDigits = 0;
        bool numberFollows = false;
    };

    // Where a line's commas are: the first and the last three (npos for
    // those it lacks).
    struct Commas
    {
        std::size_t first;
        std::size_t last;
        std::size_t beforeLast;
        std::size_t thirdLast;
    };
    // Number, name and cost of a line, and where its date text is; the
    // date is left to the caller.
    std::optional<LoggedCall> ReadFields(
        std::string_view line, const Commas& commas, std::string_view& dateText, std::string* reason) const;
    std::string NotADate(std::string_view text) const;
    // Reads the digits of a numeric date item at `pos`.
    static bool ReadDateNumber(
        std::string_view text, std::size_t& pos, const DateItem& item, int& value, std::size_t& digits);

    std::string m_separator; // the decimal separator, Windows-1252
    bool m_separatorHasComma = false; // then a cost may span two fields
    char m_plainSeparator = '\0'; // a one-byte separator costs are read fast with, or 0
    std::string m_datePattern;
    std::vector<DateItem> m_dateItems;
    std::vector<std::string> m_shortMonths; // Windows-1252
    std::vector<std::string> m_longMonths;
};

} // namespace tellaro

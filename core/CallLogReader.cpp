#include "core/CallLogReader.h"

#include "core/CallLog.h"
#include "core/CallLogText.h"
#include "core/CostText.h"
#include "core/Cp1252.h"
#include "core/DateTimeText.h"
#include "core/HeldFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tellaro {

namespace {

constexpr std::int64_t MaxThousandths = 1'000'000'000'000'000'000; // 10^15 currency units

// The day names FormatDate writes (always English).
constexpr std::array<std::string_view, 7> ShortDayNames { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
constexpr std::array<std::string_view, 7> LongDayNames { "Sunday", "Monday", "Tuesday", "Wednesday",
    "Thursday", "Friday", "Saturday" };

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsBlank(std::string_view line)
{
    for (const char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

// How many digits the text holds from `pos` on, at most `max`.
std::size_t CountDigits(std::string_view text, std::size_t pos, std::size_t max)
{
    std::size_t n = 0;
    while (pos + n < text.size() && n < max && IsDigit(text[pos + n]))
        ++n;
    return n;
}

// Adds decimal digits to a value, refusing values of MaxThousandths and more.
bool AddDigits(std::int64_t& value, std::string_view digits)
{
    for (const char c : digits) {
        if (value > (MaxThousandths - 1 - (c - '0')) / 10)
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The longest of `names` that the text holds at `pos`; its index or -1.
int MatchName(std::string_view text, std::size_t pos, const auto& names)
{
    int best = -1;
    std::size_t bestSize = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        if (!name.empty() && name.size() > bestSize && text.substr(pos).starts_with(name)) {
            best = static_cast<int>(i);
            bestSize = name.size();
        }
    }
    return best;
}

// A text of the log shown in a message: in quotes, as UTF-8.
std::string Quoted(std::string_view text)
{
    // Appended, not "x" + a temporary: GCC 12 at -O3 takes that insert for an
    // overlapping copy (-Wrestrict), wrongly.
    std::string quoted = "\"";
    quoted += Cp1252ToUtf8(text);
    quoted += '"';
    return quoted;
}

// The commas of a line seen so far: the first and the last three.
struct LineCommas
{
    const char* first = nullptr;
    const char* last = nullptr;
    const char* beforeLast = nullptr;
    const char* thirdLast = nullptr;

    void Add(const char* comma)
    {
        if (first == nullptr)
            first = comma;
        thirdLast = beforeLast;
        beforeLast = last;
        last = comma;
    }
    // The commas at the set bits of `bits`, bit 0 at `at`.
    void Add(const char* at, unsigned bits)
    {
        for (; bits != 0; bits &= bits - 1)
            Add(at + std::countr_zero(bits));
    }
};

bool EndsLine(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// The end of the line that starts at `p`: its first carriage return, line
// feed or zero byte, or `textEnd`; its commas go to `commas`. Sixteen bytes
// at a time where the processor compares them so, never reading past
// `textEnd`: a log's line is some forty bytes, and this is the one pass over
// them.
const char* ScanLine(const char* p, const char* textEnd, LineCommas& commas)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const __m128i comma = _mm_set1_epi8(',');
    while (textEnd - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i ends = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)), _mm_cmpeq_epi8(bytes, zero));
        const auto endBits = static_cast<unsigned>(_mm_movemask_epi8(ends));
        auto commaBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)));
        if (endBits != 0) {
            const int at = std::countr_zero(endBits);
            commas.Add(p, commaBits & ((1u << at) - 1));
            return p + at;
        }
        commas.Add(p, commaBits);
        p += 16;
    }
#endif
    for (; p < textEnd; ++p) {
        if (EndsLine(*p))
            return p;
        if (*p == ',')
            commas.Add(p);
    }
    return textEnd;
}

// A cost of the form nearly every cost has, between `begin` and `end`: an
// optional minus, one to fifteen digits (below the limit without a check),
// the one-byte `separator` and three digits. False for any other text, which
// the full rules (ReadCost) then read.
bool ReadPlainCost(const char* begin, const char* end, char separator, std::int64_t& cost)
{
    const auto size = static_cast<std::size_t>(end - begin);
    if (size < 5 || size > 20 || end[-4] != separator || !IsDigit(end[-3]) || !IsDigit(end[-2])
        || !IsDigit(end[-1]))
        return false;
    const bool minus = *begin == '-';
    const char* p = begin + (minus ? 1 : 0);
    const char* const integerEnd = end - 4;
    if (p >= integerEnd || integerEnd - p > 15)
        return false;
    std::int64_t value = 0;
    for (; p < integerEnd; ++p) {
        if (!IsDigit(*p))
            return false;
        value = value * 10 + (*p - '0');
    }
    value = value * 1000 + (end[-3] - '0') * 100 + (end[-2] - '0') * 10 + (end[-1] - '0');
    cost = minus ? -value : value;
    return true;
}

// The commas of a whole line (ReadLine's: one that ends only where the view
// does).
LineCommas CommasOf(std::string_view line)
{
    LineCommas commas;
    for (const char& c : line)
        if (c == ',')
            commas.Add(&c);
    return commas;
}

// A date text of eight bytes or fewer as one number, for the table of dates
// already read (with its size, since the number leaves it open); the same
// bytes give the same number wherever they lie. `readableFrom` is where the
// text it lies in begins.
std::uint64_t ShortTextKey(std::string_view text, const char* readableFrom)
{
    const std::size_t size = text.size();
    std::uint64_t bytes = 0;
    if (size > 0 && text.data() + size - 8 >= readableFrom) {
        // The eight bytes that end with the text, those before it dropped.
        std::memcpy(&bytes, text.data() + size - 8, 8);
        if constexpr (std::endian::native == std::endian::little)
            return bytes >> (8 * (8 - size));
        else
            return size == 8 ? bytes : bytes & ((std::uint64_t(1) << (8 * size)) - 1);
    }
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint64_t c = static_cast<unsigned char>(text[i]);
        if constexpr (std::endian::native == std::endian::little)
            bytes |= c << (8 * i);
        else
            bytes = bytes << 8 | c;
    }
    return bytes;
}

} // namespace

CallLogReader::CallLogReader(const RegionalSettings& regional)
    : m_separator(Utf8ToCp1252Lossy(regional.DecimalSeparator))
    , m_separatorHasComma(m_separator.find(',') != std::string::npos)
{
    // A separator that could be read as part of a number (a digit, a minus,
    // the E of the short scientific form) leaves every cost to the full rules.
    if (m_separator.size() == 1 && !IsDigit(m_separator[0]) && m_separator[0] != '-' && m_separator[0] != 'E')
        m_plainSeparator = m_separator[0];
    for (const std::string& name : regional.ShortMonthNames)
        m_shortMonths.push_back(Utf8ToCp1252Lossy(name));
    for (const std::string& name : regional.LongMonthNames)
        m_longMonths.push_back(Utf8ToCp1252Lossy(name));

    // The pattern's elements, read as FormatDate reads them; neighbouring
    // texts are one item, converted whole (a character may span parts).
    std::string text;
    const auto addText = [&] {
        if (!text.empty())
            m_dateItems.push_back({ DateItem::Text, Utf8ToCp1252Lossy(text), 0 });
        text.clear();
    };
    for (const DatePatternPart& part : SplitDatePattern(regional.ShortDatePattern, regional.DateSeparator)) {
        m_datePattern += part.shown;
        DateItem item { DateItem::Text, {}, 0 };
        switch (part.kind) {
        case DatePatternPart::Day:
            item = { DateItem::Day, {}, part.letters == 2 ? 2u : 0u };
            break;
        case DatePatternPart::DayName:
            item = { DateItem::DayName, {}, part.letters == 3 ? 3u : 4u };
            break;
        case DatePatternPart::Month:
            item = { DateItem::Month, {}, part.letters == 2 ? 2u : 0u };
            break;
        case DatePatternPart::MonthName:
            item = { part.letters == 3 ? DateItem::ShortMonthName : DateItem::LongMonthName, {}, 0 };
            break;
        case DatePatternPart::Year:
            item = { DateItem::Year, {}, part.letters <= 2 ? 2u : 4u };
            break;
        case DatePatternPart::Text:
            text += part.text;
            continue;
        }
        addText();
        m_dateItems.push_back(std::move(item));
    }
    addText();
    const auto isNumber = [](const DateItem& item) {
        return item.kind == DateItem::Day || item.kind == DateItem::Month || item.kind == DateItem::Year;
    };
    for (std::size_t i = 0; i < m_dateItems.size(); ++i) {
        DateItem& item = m_dateItems[i];
        item.maxDigits = item.kind == DateItem::Year ? 4 : 2;
        item.numberFollows = isNumber(item) && i + 1 < m_dateItems.size() && isNumber(m_dateItems[i + 1]);
    }
}

bool CallLogReader::DatePatternComplete() const
{
    bool day = false, month = false, year = false;
    for (const DateItem& item : m_dateItems) {
        day = day || item.kind == DateItem::Day;
        month = month || item.kind == DateItem::Month || item.kind == DateItem::ShortMonthName
            || item.kind == DateItem::LongMonthName;
        year = year || item.kind == DateItem::Year;
    }
    return day && month && year;
}

AnsiString CallLogReader::LoadFile(const std::string& path)
{
    const HeldFile file = HeldFile::Open(path);
    return LoadedText(ReadAll(file));
}

void CallLogReader::ReadFile(
    const std::string& path, const CallSink& call, const UnreadableSink& unreadable) const
{
    Read(LoadFile(path), call, unreadable);
}

void CallLogReader::ReadBytes(std::string bytes, const CallSink& call, const UnreadableSink& unreadable) const
{
    Read(LoadedText(std::move(bytes)), call, unreadable);
}

CallLogReader::TextRead CallLogReader::Read(
    std::string_view text, const CallSink& call, const UnreadableSink& unreadable) const
{
    // A line ends at a carriage return, a line feed or the two together, and
    // a zero byte ends the text: the lines the call window loads, whether the
    // text was loaded already or is the file's bytes as they lie.
    const char* const textBegin = text.data();
    const char* const textEnd = textBegin + text.size();
    const char* pos = textBegin;
    std::size_t lineNumber = 0;
    std::size_t textSize = text.size();
    std::string reason;
    // A log holds few dates (a call's date is the program's start-up date),
    // so each date text is read once and kept in a small table by a hash of
    // its characters.
    struct KnownDate
    {
        std::uint64_t key = 0; // ShortTextKey, for a text of up to 8 bytes
        std::string_view text;
        std::optional<CallDate> date;
        bool known = false;
        bool Holds(std::string_view other, std::uint64_t otherKey) const
        {
            return known && text.size() == other.size()
                && (other.size() <= 8 ? key == otherKey : text == other);
        }
    };
    constexpr int KnownDateBits = 10;
    std::array<KnownDate, std::size_t(1) << KnownDateBits> knownDates {};
    const auto knownDate = [&](std::string_view dateText) -> const std::optional<CallDate>& {
        std::uint64_t hash = 0;
        std::uint64_t key = 0;
        if (dateText.size() <= 8) {
            // No two short texts share a key: a line holds no zero byte.
            key = ShortTextKey(dateText, textBegin);
            hash = key;
        } else {
            hash = dateText.size();
            for (const char c : dateText)
                hash = hash * 31 + static_cast<unsigned char>(c);
        }
        // Mixed, so that dates that differ in one digit spread over the
        // table; a date may sit in either of a pair of entries, so that two
        // dates that meet in one entry do not push each other out.
        hash ^= hash >> 33;
        hash *= 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 33;
        const std::size_t first = static_cast<std::size_t>(hash >> (64 - KnownDateBits));
        KnownDate* entry = &knownDates[first];
        if (!entry->Holds(dateText, key)) {
            KnownDate* other = &knownDates[first ^ 1];
            if (other->Holds(dateText, key))
                entry = other;
            else if (entry->known && !other->known)
                entry = other;
            if (!entry->Holds(dateText, key))
                *entry = { key, dateText, ReadDate(dateText), true };
        }
        return entry->date;
    };
    // A mapped log's pages are asked for some lines ahead: the processor's
    // own prefetching stops at the end of each page, and the wait for the
    // next page's first bytes was most of a read's time.
    constexpr std::ptrdiff_t PrefetchDistance = 1024;
    while (pos < textEnd) {
        if (textEnd - pos > PrefetchDistance)
            __builtin_prefetch(pos + PrefetchDistance);
        LineCommas found;
        const char* const end = ScanLine(pos, textEnd, found);
        const std::string_view line(pos, static_cast<std::size_t>(end - pos));
        ++lineNumber;
        if (end == textEnd || *end == '\0') {
            textSize = static_cast<std::size_t>(end - textBegin);
            pos = textEnd;
        } else {
            pos = end + 1;
            if (*end == '\r' && pos < textEnd && *pos == '\n')
                ++pos;
        }

        // Most lines are a call with the plain cost form: read here at once.
        // Any other line (the header and blank lines among them, whose cost
        // is never plain) by the full rules.
        const char* costBegin = nullptr;
        if (found.beforeLast != nullptr && found.beforeLast > found.first) {
            // With a comma in the separator the cost spans the two fields
            // before the date.
            if (!m_separatorHasComma)
                costBegin = found.beforeLast + 1;
            else if (found.thirdLast != nullptr && found.thirdLast > found.first)
                costBegin = found.thirdLast + 1;
        }
        std::int64_t cost = 0;
        if (costBegin != nullptr && m_plainSeparator != '\0'
            && ReadPlainCost(costBegin, found.last, m_plainSeparator, cost)) {
            const std::string_view dateText(found.last + 1, static_cast<std::size_t>(end - (found.last + 1)));
            const std::optional<CallDate>& date = knownDate(dateText);
            if (date) {
                LoggedCall logged;
                logged.Line = lineNumber;
                logged.Number
                    = std::string_view(line.data(), static_cast<std::size_t>(found.first - line.data()));
                logged.Name = std::string_view(
                    found.first + 1, static_cast<std::size_t>(costBegin - 1 - (found.first + 1)));
                logged.Cost = cost;
                logged.Date = *date;
                call(logged);
            } else {
                unreadable({ lineNumber, line, NotADate(dateText) });
            }
            continue;
        }

        if (line == CallLog::Header || IsBlank(line))
            continue;
        const auto offset = [&line](const char* comma) {
            return comma == nullptr ? std::string_view::npos : static_cast<std::size_t>(comma - line.data());
        };
        std::string_view dateText;
        std::optional<LoggedCall> logged = ReadFields(line,
            { offset(found.first), offset(found.last), offset(found.beforeLast), offset(found.thirdLast) },
            dateText, &reason);
        if (logged) {
            const std::optional<CallDate>& date = knownDate(dateText);
            if (date) {
                logged->Line = lineNumber;
                logged->Date = *date;
                call(*logged);
                continue;
            }
            reason = NotADate(dateText);
        }
        unreadable({ lineNumber, line, reason });
    }
    return { lineNumber, textSize };
}

std::optional<LoggedCall> CallLogReader::ReadLine(std::string_view line, std::string* reason) const
{
    const LineCommas found = CommasOf(line);
    const auto offset = [&line](const char* comma) {
        return comma == nullptr ? std::string_view::npos : static_cast<std::size_t>(comma - line.data());
    };
    std::string_view dateText;
    std::optional<LoggedCall> logged = ReadFields(line,
        { offset(found.first), offset(found.last), offset(found.beforeLast), offset(found.thirdLast) },
        dateText, reason);
    if (!logged)
        return std::nullopt;
    const std::optional<CallDate> date = ReadDate(dateText);
    if (!date) {
        if (reason != nullptr)
            *reason = NotADate(dateText);
        return std::nullopt;
    }
    logged->Date = *date;
    return logged;
}

std::optional<LoggedCall> CallLogReader::ReadFields(
    std::string_view line, const Commas& commas, std::string_view& dateText, std::string* reason) const
{
    const auto fail = [reason](std::string why) -> std::optional<LoggedCall> {
        if (reason != nullptr)
            *reason = std::move(why);
        return std::nullopt;
    };
    constexpr auto none = std::string_view::npos;

    const std::size_t first = commas.first;
    const std::size_t last = commas.last;
    const std::size_t beforeLast = commas.beforeLast;
    if (first == none || beforeLast == none || beforeLast <= first)
        return fail("fewer than four fields (Number,Name,Cost,Date)");

    // The cost: the two fields before the date when together they are a
    // cost text (a comma decimal separator splits the cost), otherwise the
    // one field before it.
    std::size_t costStart = beforeLast + 1;
    std::optional<std::int64_t> cost;
    std::string_view costShown = line.substr(costStart, last - costStart);
    // Only a separator with a comma in it can split a cost.
    const std::size_t thirdLast = m_separatorHasComma ? commas.thirdLast : none;
    if (thirdLast != none && thirdLast > first) {
        const std::string_view two = line.substr(thirdLast + 1, last - thirdLast - 1);
        cost = ReadCost(two);
        if (cost)
            costStart = thirdLast + 1;
        else
            costShown = two;
    }
    if (!cost)
        cost = ReadCost(line.substr(costStart, last - costStart));
    if (!cost) {
        // A cost the program wrote (before it refused such rates) that no
        // 64 bits of thousandths count, told apart from a text that is none.
        for (const std::string_view text : { costShown, line.substr(beforeLast + 1, last - beforeLast - 1) })
            if (IsCostTooLarge(text))
                return fail(Quoted(text) + " before the date is too large a cost to count (at most "
                    + Cp1252ToUtf8(AmountText(MaxThousandths - 1, m_separator)) + ")");
        return fail(Quoted(costShown) + " before the date is not a cost with the decimal separator "
            + Quoted(m_separator));
    }

    LoggedCall logged;
    logged.Number = line.substr(0, first);
    logged.Name = line.substr(first + 1, costStart - 1 - (first + 1));
    logged.Cost = *cost;
    dateText = line.substr(last + 1);
    return logged;
}

std::string CallLogReader::NotADate(std::string_view text) const
{
    return Quoted(text) + " is not a date of the form \"" + m_datePattern + "\"";
}

std::optional<std::int64_t> CallLogReader::ReadCost(std::string_view text) const
{
    std::int64_t plain = 0;
    if (m_plainSeparator != '\0'
        && ReadPlainCost(text.data(), text.data() + text.size(), m_plainSeparator, plain))
        return plain;
    std::int64_t value = 0;
    if (ParseCost(text, value) != CostText::Cost)
        return std::nullopt;
    return value;
}

bool CallLogReader::IsCostTooLarge(std::string_view text) const
{
    std::int64_t value = 0;
    return ParseCost(text, value) == CostText::TooLarge;
}

CallLogReader::CostText CallLogReader::ParseCost(std::string_view text, std::int64_t& result) const
{

    std::size_t pos = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++pos;
    const std::size_t integerDigits = CountDigits(text, pos, text.size());
    const std::string_view integer = text.substr(pos, integerDigits);
    pos += integerDigits;
    if (integer.empty())
        return CostText::NotACost;

    std::string_view fraction;
    const bool hasSeparator = m_separator.size() == 1
        ? pos < text.size() && text[pos] == m_separator[0]
        : !m_separator.empty() && text.substr(pos).starts_with(m_separator);
    if (hasSeparator) {
        pos += m_separator.size();
        fraction = text.substr(pos, CountDigits(text, pos, text.size()));
        pos += fraction.size();
    }

    std::int64_t value = 0;
    if (pos < text.size() && text[pos] == 'E') {
        // The short scientific form: one digit other than zero, the further
        // digits after the separator when there are any, E and the power of
        // ten without sign or leading zeros.
        if (integer.size() != 1 || integer[0] == '0' || (hasSeparator && fraction.empty()))
            return CostText::NotACost;
        const std::string_view power = text.substr(pos + 1);
        if (power.empty() || power.size() > 3 || power[0] == '0' || CountDigits(power, 0, 3) != power.size())
            return CostText::NotACost;
        int exponent = 0;
        for (const char c : power)
            exponent = exponent * 10 + (c - '0');
        // Thousandths: the digits times ten to the power less the decimals.
        const int zeros = exponent + 3 - static_cast<int>(fraction.size());
        if (zeros < 0)
            return CostText::NotACost;
        if (!AddDigits(value, integer) || !AddDigits(value, fraction))
            return CostText::TooLarge;
        for (int i = 0; i < zeros; ++i)
            if (!AddDigits(value, "0"))
                return CostText::TooLarge;
    } else {
        if (!hasSeparator || fraction.size() != 3 || pos != text.size())
            return CostText::NotACost;
        if (integer.size() + fraction.size() <= 18) {
            // Below 10^18 thousandths, the limit: no digit needs a check.
            for (const char c : integer)
                value = value * 10 + (c - '0');
            for (const char c : fraction)
                value = value * 10 + (c - '0');
        } else if (!AddDigits(value, integer) || !AddDigits(value, fraction)) {
            return CostText::TooLarge;
        }
    }
    result = negative ? -value : value;
    return CostText::Cost;
}

bool CallLogReader::ReadDateNumber(
    std::string_view text, std::size_t& pos, const DateItem& item, int& value, std::size_t& digits)
{
    // Digits run on into the next number only in patterns without a
    // separator between them: then the writer's width tells where one ends.
    const std::size_t limit = item.numberFollows && item.width > 0 ? item.width : item.maxDigits + 1;
    const std::size_t available = CountDigits(text, pos, limit);
    digits = item.numberFollows ? std::min(available, item.maxDigits) : available;
    if (digits == 0 || digits > item.maxDigits)
        return false;
    value = 0;
    for (std::size_t i = 0; i < digits; ++i)
        value = value * 10 + (text[pos + i] - '0');
    pos += digits;
    return true;
}

std::optional<CallDate> CallLogReader::ReadDate(std::string_view text) const
{
    CallDate date;
    bool hasDay = false, hasMonth = false, hasYear = false;
    std::size_t pos = 0;
    for (const DateItem& item : m_dateItems) {
        switch (item.kind) {
        case DateItem::Text:
            // Mostly a single separator character: compared without a call.
            if (item.text.size() == 1 ? pos >= text.size() || text[pos] != item.text[0]
                                      : !text.substr(pos).starts_with(item.text))
                return std::nullopt;
            pos += item.text.size();
            break;
        case DateItem::Day:
        case DateItem::Month:
        case DateItem::Year: {
            int value = 0;
            std::size_t digits = 0;
            if (!ReadDateNumber(text, pos, item, value, digits))
                return std::nullopt;
            if (item.kind == DateItem::Day) {
                date.Day = value;
                hasDay = true;
            } else if (item.kind == DateItem::Month) {
                date.Month = value;
                hasMonth = true;
            } else {
                if (digits == 2)
                    date.Year = value >= 69 ? 1900 + value : 2000 + value;
                else if (digits == 4)
                    date.Year = value;
                else
                    return std::nullopt;
                hasYear = true;
            }
            break;
        }
        case DateItem::ShortMonthName:
        case DateItem::LongMonthName: {
            const auto& names = item.kind == DateItem::ShortMonthName ? m_shortMonths : m_longMonths;
            const int month = MatchName(text, pos, names);
            if (month < 0)
                return std::nullopt;
            pos += names[static_cast<std::size_t>(month)].size();
            date.Month = month + 1;
            hasMonth = true;
            break;
        }
        case DateItem::DayName: {
            const auto& names = item.width == 3 ? ShortDayNames : LongDayNames;
            const int day = MatchName(text, pos, names);
            if (day < 0)
                return std::nullopt;
            pos += names[static_cast<std::size_t>(day)].size();
            break;
        }
        }
    }
    if (pos != text.size() || !hasDay || !hasMonth || !hasYear)
        return std::nullopt;
    if (date.Year < 1 || date.Month < 1 || date.Month > 12 || date.Day < 1
        || date.Day > DaysInMonth(date.Year, date.Month))
        return std::nullopt;
    return date;
}

} // namespace tellaro

/*
 * Turns the bytes of a tariff file into a Tariff or, when something is wrong, into errors sorted
 * by line. Parser takes the bytes line by line: the characters are checked, comment and blanks cut
 * off, and the rest goes to the handler of the section in force. Handlers fill the Parser's lists
 * and report through Fail without stopping, so one reading can name many errors. Finish then does
 * what needs the whole file: it matches rows to zones, finds repeated prefixes and builds the
 * schedules.
 */
#include "core/TariffReader.h"

#include "core/Errors.h"
#include "core/HeldFile.h"
#include "core/TariffAmount.h"
#include "core/TariffWords.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace tellaro {

namespace {

constexpr int DayEnd = 86400;
// A set of days has bit 1 << kind for each kind of day: 0x7F is the seven weekdays, 0xFF the
// holidays as well.
constexpr std::uint8_t EveryWeekday = 0x7F;
constexpr std::uint8_t EveryDayKind = 0xFF;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The words of a text between blanks, into `words` (reused from line to line).
void Words(std::string_view text, std::vector<std::string_view>& words)
{
    words.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
}

// The length of the valid UTF-8 sequence at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Checked before any following byte is read: a sequence cut off by the line's end is refused
    // here.
    if (i + length > text.size())
        return 0;
    // Only the second byte can have a narrower range than 80 to BF: E0 80 80 fails here, as 80
    // lies below A0.
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

// A whole number of at most 10 digits from 0 to `largest`.
std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t largest)
{
    // Ten digits at most keep the sum below 10^10, so it cannot overflow. Leading zeros count:
    // eleven digits are refused even when the number is small.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > largest)
        return std::nullopt;
    return value;
}

// HH:MM or HH:MM:SS, 00:00 to 24:00, as seconds of the day.
std::optional<int> TimeOfDay(std::string_view text)
{
    // The fixed lengths are what lets the code below read characters 0 to 4, or 0 to 7, without
    // asking again.
    if (text.size() != 5 && text.size() != 8)
        return std::nullopt;
    const auto two = [&](std::size_t at) -> int {
        if (!IsDigit(text[at]) || !IsDigit(text[at + 1]))
            return -1;
        return (text[at] - '0') * 10 + (text[at + 1] - '0');
    };
    if (text[2] != ':' || (text.size() == 8 && text[5] != ':'))
        return std::nullopt;
    const int hours = two(0);
    const int minutes = two(3);
    const int seconds = text.size() == 8 ? two(6) : 0;
    if (hours < 0 || minutes < 0 || seconds < 0 || hours > 24 || minutes > 59 || seconds > 59)
        return std::nullopt;
    const int second = hours * 3600 + minutes * 60 + seconds;
    // 24:00:00 is 86400 and passes; 24:00:01 is 86401 and does not.
    if (second > DayEnd)
        return std::nullopt;
    return second;
}

// The section that the line being read belongs to. Reading begins in None, where any text but a
// section line is an error.
enum class Section
{
    None,
    Unknown, // after a line that names no section: its lines are not read
    Tariff,
    Holidays,
    Zones,
    Rates,
};

// The zones' names as [rates] finds them, in any case: an open table of the
// zones' indexes, hashed by the names in small letters.
class ZoneNames
{
public:
    // Keeps a reference to the list rather than the names, so a zone must be in the list before
    // Add is given its index, and must not move to another index.
    explicit ZoneNames(const std::vector<TariffZone>& zones)
        : m_zones(zones)
    { }

    std::optional<std::uint32_t> Find(std::string_view name) const
    {
        if (m_slots.empty())
            return std::nullopt;
        const std::uint32_t slot = m_slots[SlotOf(name, Hash(name))];
        if (slot == 0)
            return std::nullopt;
        return slot - 1;
    }

    // Adds a zone under its name; false, with the zone of that name, when
    // there is one.
    bool Add(std::uint32_t zone, std::uint32_t& existing)
    {
        // At least half the slots stay empty, so every search in SlotOf meets an empty one and
        // ends. The 33rd zone turns 64 slots into 128.
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        const std::string_view name = m_zones[zone].Name;
        const std::size_t at = SlotOf(name, Hash(name));
        if (m_slots[at] != 0) {
            existing = m_slots[at] - 1;
            return false;
        }
        m_slots[at] = zone + 1;
        ++m_count;
        return true;
    }

private:
    // Capitals A to Z count as small letters, so names that differ only in them start at the same
    // slot. The last step folds high bits into the low ones that the mask keeps.
    static std::uint64_t Hash(std::string_view name)
    {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c))
                * 1099511628211ull;
        return hash ^ (hash >> 29);
    }
    // Walks from the hashed slot to the zone of that name or the first empty slot, whichever comes
    // first, going round at the end. The mask works because the size is a power of two: 64, then
    // doubled.
    std::size_t SlotOf(std::string_view name, std::uint64_t hash) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = static_cast<std::size_t>(hash) & mask;
        while (m_slots[at] != 0 && !EqualsIgnoringCase(m_zones[m_slots[at] - 1].Name, name))
            at = (at + 1) & mask;
        return at;
    }
    void Grow()
    {
        const std::vector<std::uint32_t> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, 0);
        for (const std::uint32_t slot : old)
            if (slot != 0)
                m_slots[SlotOf(m_zones[slot - 1].Name, Hash(m_zones[slot - 1].Name))] = slot;
    }

    const std::vector<TariffZone>& m_zones;
    std::vector<std::uint32_t> m_slots; // a zone's index + 1; 0: empty
    std::size_t m_count = 0;
};

// Reads one file, once: the lists begin empty, and Finish moves them out into the result.
class Parser
{
public:
    explicit Parser(const std::string& label)
        : m_label(label)
    { }

    TariffReading Read(std::string_view bytes);

private:
    // Notes an error and lets the reading go on. Past KeptErrors only their number is kept, and
    // the file is refused all the same.
    void Fail(int line, std::string text)
    {
        if (m_errors.size() < TariffReader::KeptErrors)
            m_errors.push_back({ line, std::move(text) });
        else
            ++m_moreErrors;
    }

    void Line(int line, std::string_view text);
    // Where the line's comment begins (its end when it has none); none, the
    // error named, when the line is not text.
    std::optional<std::size_t> CheckCharacters(int line, std::string_view text);
    void SectionLine(int line, std::string_view text);
    void SettingLine(int line, std::string_view text);
    void HolidayLine(int line, std::string_view text);
    void ZoneLine(int line, std::string_view text);
    void RateLine(int line, std::string_view text);
    std::optional<std::uint8_t> Days(int line, std::string_view text);
    bool Hours(int line, std::string_view text, TariffRow& row);
    bool Option(int line, std::string_view text, TariffRow& row, std::array<bool, 4>& given);
    std::optional<std::int64_t> Amount(int line, std::string_view text);
    TariffReading Finish();

    const std::string& m_label;
    std::vector<TariffLoadError> m_errors;
    std::size_t m_moreErrors = 0;
    Section m_section = Section::None;

    TariffSettings m_settings;
    std::array<int, 6> m_settingLines {}; // the line each key was set on
    std::vector<HolidayRule> m_holidays;
    bool m_holidayLines = false; // [holidays] has a rule line, read or refused
    std::vector<TariffZone> m_zones; // their schedules made when the whole file is read
    std::vector<bool> m_refusedRow; // of each zone: a row of it was refused, its gaps are not named
    ZoneNames m_zoneByName { m_zones };
    PrefixTable m_prefixes;
    // Rows with every field read; m_rowZones runs parallel to it, entry for entry, and the names
    // are views into the bytes given to Read, which must stay until Finish returns.
    std::vector<TariffRow> m_rows;
    std::vector<std::string_view> m_rowZones; // each row's zone name, as written
    struct RefusedRow
    {
        int line;
        std::string_view zone; // as written
        bool nameChecked; // its zone is named when no zone has that name
    };
    // Kept for Finish, since a refused row may name a zone that [zones] lists only later.
    std::vector<RefusedRow> m_refusedRowZones;
    std::vector<std::string_view> m_words; // of the line being read
};

TariffReading Parser::Read(std::string_view bytes)
{
    // A byte order mark is dropped: left in place, it would stand before the "[" of a section on
    // the first line, which would then not be seen as one.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // Room for as many rows and zones as the file has lines, and prefixes as
    // it has words, so that no list is copied as it grows (room is only
    // address space until it is used; a file of millions of lines gets a
    // million and grows from there).
    constexpr std::size_t MostReserved = 1 << 20;
    const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    const auto blanks = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), ' '))
        + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\t'));
    m_rows.reserve(std::min(lines, MostReserved));
    m_rowZones.reserve(std::min(lines, MostReserved));
    m_zones.reserve(std::min(lines, MostReserved));
    m_prefixes.Reserve(std::min(blanks + lines, MostReserved), bytes.size());
    int line = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        ++line;
        std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view text = bytes.substr(at, end - at);
        // Lines may end in CR LF: a CR left here would be refused as a control character.
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        Line(line, text);
        at = end + 1;
    }
    return Finish();
}

// The whole line is checked, its comment too, so a comment that is not UTF-8 is an error as well.
std::optional<std::size_t> Parser::CheckCharacters(int line, std::string_view text)
{
    // The bytes that need a look: controls but the tab, DEL, every non-ASCII
    // byte, and the comment signs; a line of others is passed over in one
    // tight loop.
    static constexpr auto special = [] {
        std::array<bool, 256> table {};
        for (int c = 0; c < 256; ++c)
            table[static_cast<std::size_t>(c)] = (c < 0x20 && c != '\t') || c >= 0x7F || c == '#' || c == ';';
        return table;
    }();
    std::size_t comment = text.size();
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && !special[static_cast<unsigned char>(text[i])])
            ++i;
        if (i == text.size())
            break;
        const auto byte = static_cast<unsigned char>(text[i]);
        // Only the first such sign counts, and one inside a word does not: "a#b ;c" has its
        // comment at 4.
        if (byte == '#' || byte == ';') {
            // A '#' or ';' first or after a blank starts a comment.
            if (comment == text.size() && (i == 0 || IsBlank(text[i - 1])))
                comment = i;
            ++i;
            continue;
        }
        if (byte < 0x80) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", byte);
            Fail(line, std::string("a control character (") + code + ") is not text");
            return std::nullopt;
        }
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            Fail(line, "the text is not UTF-8");
            return std::nullopt;
        }
        i += length;
    }
    return comment;
}

void Parser::Line(int line, std::string_view text)
{
    const auto comment = CheckCharacters(line, text);
    if (!comment)
        return;
    text = text.substr(0, *comment);
    text = Trim(text);
    if (text.empty())
        return;
    // A line beginning with "[" is a section line wherever it stands, so no setting, rule, zone or
    // rate can begin with one.
    if (text.front() == '[') {
        SectionLine(line, text);
        return;
    }
    switch (m_section) {
    // The bad section line was reported already; naming each line under it would bury that error.
    case Section::Unknown:
        break;
    case Section::None:
        Fail(line,
            Quoted(text) + " comes before the first section ([tariff], [holidays], [zones] or [rates])");
        break;
    case Section::Tariff:
        SettingLine(line, text);
        break;
    case Section::Holidays:
        HolidayLine(line, text);
        break;
    case Section::Zones:
        ZoneLine(line, text);
        break;
    case Section::Rates:
        RateLine(line, text);
        break;
    }
}

void Parser::SectionLine(int line, std::string_view text)
{
    static constexpr std::pair<const char*, Section> sections[] = {
        { "tariff", Section::Tariff },
        { "holidays", Section::Holidays },
        { "zones", Section::Zones },
        { "rates", Section::Rates },
    };
    // The text begins with "[", so ending in "]" it has two characters at least and size() - 2
    // cannot wrap. A lone "[" falls through to the error.
    if (text.back() == ']') {
        const std::string_view name = Trim(text.substr(1, text.size() - 2));
        for (const auto& [word, section] : sections) {
            if (EqualsIgnoringCase(name, word)) {
                m_section = section;
                return;
            }
        }
    }
    // The lines up to the next section are not read as any section's.
    m_section = Section::Unknown;
    Fail(line, Quoted(text) + " is not a section ([tariff], [holidays], [zones] or [rates])");
}

std::optional<std::int64_t> Parser::Amount(int line, std::string_view text)
{
    std::string problem;
    const auto amount = ReadAmount(text, &problem);
    if (!amount)
        Fail(line, Quoted(text) + " " + problem);
    return amount;
}

void Parser::SettingLine(int line, std::string_view text)
{
    static constexpr const char* keys[] = { "name", "unit", "digits", "rounding", "split", "minimum" };
    // The first "=" divides the line, so a value, such as the tariff's name, may hold another.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        Fail(line, Quoted(text) + " is not a setting: it needs \"=\" and a value");
        return;
    }
    const std::string_view key = Trim(text.substr(0, equals));
    const std::string_view value = Trim(text.substr(equals + 1));
    // k stands for the key from here on: the order of `keys` must match the cases below, and its
    // length that of m_settingLines.
    std::size_t k = 0;
    while (k < std::size(keys) && !EqualsIgnoringCase(key, keys[k]))
        ++k;
    if (k == std::size(keys)) {
        Fail(line,
            Quoted(key) + " is not a setting of [tariff] (name, unit, digits, rounding, split, minimum)");
        return;
    }
    if (m_settingLines[k] != 0) {
        Fail(
            line, std::string(keys[k]) + " is set on line " + std::to_string(m_settingLines[k]) + " already");
        return;
    }
    // Noted before the value is read, so a second line for a key is refused even when the first
    // had a bad value.
    m_settingLines[k] = line;
    switch (k) {
    case 0:
        m_settings.Name = std::string(value);
        break;
    case 1:
        if (EqualsIgnoringCase(value, "hundredths"))
            m_settings.Unit = TariffUnit::Hundredths;
        else if (EqualsIgnoringCase(value, "currency"))
            m_settings.Unit = TariffUnit::Currency;
        else
            Fail(line, Quoted(value) + " is not a unit (hundredths or currency)");
        break;
    case 2:
        if (value.size() == 1 && value[0] >= '0' && value[0] <= '4')
            m_settings.Digits = value[0] - '0';
        else
            Fail(line, Quoted(value) + " is not a number of digits (0 to 4)");
        break;
    case 3: {
        static constexpr std::pair<const char*, TariffRounding> roundings[] = {
            { "half-up", TariffRounding::HalfUp },
            { "half-even", TariffRounding::HalfEven },
            { "up", TariffRounding::Up },
            { "down", TariffRounding::Down },
        };
        bool known = false;
        for (const auto& [word, rounding] : roundings) {
            if (EqualsIgnoringCase(value, word)) {
                m_settings.Rounding = rounding;
                known = true;
            }
        }
        if (!known)
            Fail(line, Quoted(value) + " is not a rounding (half-up, half-even, up or down)");
        break;
    }
    case 4:
        if (EqualsIgnoringCase(value, "blocks"))
            m_settings.Split = TariffSplit::Blocks;
        else if (EqualsIgnoringCase(value, "start"))
            m_settings.Split = TariffSplit::Start;
        else
            Fail(line, Quoted(value) + " is not a split (blocks or start)");
        break;
    default:
        if (const auto amount = Amount(line, value))
            m_settings.Minimum = *amount;
        break;
    }
}

void Parser::HolidayLine(int line, std::string_view text)
{
    // Set even when the rule is refused, so that Finish still includes holidays in the days it
    // checks.
    m_holidayLines = true;
    // The rule, then an optional name.
    const std::string_view rule = text.substr(0, std::min(text.find(' '), text.find('\t')));
    std::string problem;
    if (auto read = HolidayRule::Read(rule, &problem))
        m_holidays.push_back(*read);
    else
        Fail(line, Quoted(rule) + " " + problem);
}

// A zone with a bad prefix is still entered, so rows that name it raise no error of their own; the
// bad prefix alone is reported.
void Parser::ZoneLine(int line, std::string_view text)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        Fail(line, Quoted(text) + " is not a zone: it needs \"=\" and the zone's prefixes");
        return;
    }
    const std::string_view name = Trim(text.substr(0, equals));
    bool wellFormed = !name.empty();
    // Bytes from 0x80 up are accepted as parts of letters: CheckCharacters has made sure that they
    // form valid UTF-8.
    for (const char c : name)
        if (!(IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-'
                || c == '.' || static_cast<unsigned char>(c) >= 0x80))
            wellFormed = false;
    if (!wellFormed) {
        Fail(line, Quoted(name) + " is not a zone name (letters, digits, \"_\", \"-\" and \".\", no blanks)");
        return;
    }
    const auto zone = static_cast<std::uint32_t>(m_zones.size());
    // The zone goes into the list before Add, which reads its name from there; when the name is
    // taken it comes out again, and the prefixes of that line are left unread.
    m_zones.push_back({ std::string(name), line, {} });
    std::uint32_t known = 0;
    if (!m_zoneByName.Add(zone, known)) {
        m_zones.pop_back();
        Fail(line,
            "zone " + Quoted(name) + " is listed on line " + std::to_string(m_zones[known].Line)
                + " already");
        return;
    }
    // The prefixes, between blanks, each read in the one pass that finds it.
    const std::string_view list = text.substr(equals + 1);
    for (std::size_t i = 0; i < list.size();) {
        while (i < list.size() && IsBlank(list[i]))
            ++i;
        if (i == list.size())
            break;
        const std::size_t start = i;
        // A lone "+" leaves no digits to test and so passes as a prefix.
        if (list[i] == '+')
            ++i;
        bool digits = true;
        for (; i < list.size() && !IsBlank(list[i]); ++i)
            digits = digits && IsDigit(list[i]);
        const std::string_view prefix = list.substr(start, i - start);
        if (!digits) {
            Fail(line, Quoted(prefix) + " is not a prefix (digits after an optional \"+\", or a lone \"+\")");
            continue;
        }
        if (prefix.size() - (prefix.front() == '+' ? 1 : 0) > TariffReader::LongestPrefix) {
            Fail(line, Quoted(prefix) + " is longer than a prefix may be (30 digits)");
            continue;
        }
        // A prefix listed twice is not noticed here; Finish learns of it from Seal.
        m_prefixes.Add(prefix, zone, line);
    }
}

// Gathers the comma-separated days into one set of bits; a day named twice changes nothing. One
// bad item refuses the whole field.
std::optional<std::uint8_t> Parser::Days(int line, std::string_view text)
{
    std::uint8_t days = 0;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item
            = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        const std::size_t dash = item.find('-');
        // "*" takes in holidays, while "Mon-Sun" sets the seven weekday bits alone.
        if (item == "*") {
            days |= EveryDayKind;
        } else if (EqualsIgnoringCase(item, "Hol")) {
            days |= 1u << HolidayKind;
        } else if (const auto day = WeekdayNamed(item)) {
            days |= static_cast<std::uint8_t>(1u << static_cast<int>(*day));
        } else if (dash != std::string_view::npos && WeekdayNamed(item.substr(0, dash))
            && WeekdayNamed(item.substr(dash + 1))) {
            // A range runs forward through the week, past Sunday when it must.
            int day = static_cast<int>(*WeekdayNamed(item.substr(0, dash)));
            const int last = static_cast<int>(*WeekdayNamed(item.substr(dash + 1)));
            // The bit is set before the end is tested, so "Mon-Mon" is one day. "Sat-Mon" sets
            // Sat, Sun and Mon.
            for (;;) {
                days |= static_cast<std::uint8_t>(1u << day);
                if (day == last)
                    break;
                day = (day + 1) % 7;
            }
        } else {
            Fail(line, Quoted(item) + " is not a day");
            return std::nullopt;
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return days;
}

bool Parser::Hours(int line, std::string_view text, TariffRow& row)
{
    if (text == "*") {
        row.From = 0;
        row.To = DayEnd;
        return true;
    }
    const std::size_t dash = text.find('-');
    const auto from = dash == std::string_view::npos ? std::nullopt : TimeOfDay(text.substr(0, dash));
    const auto to = dash == std::string_view::npos ? std::nullopt : TimeOfDay(text.substr(dash + 1));
    if (!from || !to) {
        Fail(line, Quoted(text) + " is not hours (HH:MM-HH:MM, HH:MM:SS-HH:MM:SS, or * for the whole day)");
        return false;
    }
    if (*from == DayEnd) {
        Fail(line, Quoted(text) + " begins at 24:00, which only ends hours");
        return false;
    }
    // An end before the beginning is kept as written: 22:00-06:00 becomes From 79200 and To 21600.
    row.From = *from;
    row.To = *to;
    return true;
}

// Reads one key=value word into the row. `given` lets each key be used once per row, and its order
// is that of `keys`: RateLine relies on 0 being the fee and 1 the minimum.
bool Parser::Option(int line, std::string_view text, TariffRow& row, std::array<bool, 4>& given)
{
    static constexpr const char* keys[] = { "fee", "minimum", "blocks", "after" };
    const std::size_t equals = text.find('=');
    std::size_t k = 0;
    if (equals != std::string_view::npos)
        while (k < std::size(keys) && !EqualsIgnoringCase(text.substr(0, equals), keys[k]))
            ++k;
    if (equals == std::string_view::npos || k == std::size(keys)) {
        Fail(line, Quoted(text) + " is not an option (fee=, minimum=, blocks=A/B or after=N)");
        return false;
    }
    if (given[k]) {
        Fail(line, std::string(keys[k]) + "= is given twice");
        return false;
    }
    given[k] = true;
    const std::string_view value = text.substr(equals + 1);
    switch (k) {
    case 0:
        row.Fee = Amount(line, value);
        return row.Fee.has_value();
    case 1:
        row.Minimum = Amount(line, value);
        return row.Minimum.has_value();
    case 2: {
        const std::size_t slash = value.find('/');
        const auto first = slash == std::string_view::npos
            ? std::nullopt
            : WholeNumber(value.substr(0, slash), TariffReader::LongestSpan);
        const auto next = slash == std::string_view::npos
            ? std::nullopt
            : WholeNumber(value.substr(slash + 1), TariffReader::LongestSpan);
        // Zero is refused for both: TariffPricer divides by the length of the further blocks.
        if (!first || !next || *first == 0 || *next == 0) {
            Fail(line,
                Quoted(text)
                    + " is not blocks: blocks=A/B, the first block A seconds and each further one B, "
                      "whole seconds from 1 to 1000000000");
            return false;
        }
        row.Blocks = { *first, *next };
        return true;
    }
    default: {
        // 0 is accepted, and RateLine then treats the row as one a call can begin under.
        const auto after = WholeNumber(value, TariffReader::LongestSpan);
        if (!after) {
            Fail(line, Quoted(text) + " is not after=N, whole seconds from 0 to 1000000000");
            return false;
        }
        row.After = *after;
        return true;
    }
    }
}

// Reads every field even after one has failed, so that a row with several mistakes gets them all
// named at once. A row is kept only when all of it was read.
void Parser::RateLine(int line, std::string_view text)
{
    Words(text, m_words);
    const std::vector<std::string_view>& words = m_words;
    const std::string_view zone = words[0];
    if (words.size() < 4) {
        Fail(line, "a rate needs a zone, days, hours and a rate per minute: " + Quoted(text));
        // Too short a line may not name a zone at all, so its first word is not reported as an
        // unknown one; if it is a zone, that zone's gaps go unnamed.
        m_refusedRowZones.push_back({ line, zone, false });
        return;
    }
    TariffRow row;
    row.Line = line;
    bool read = true;
    if (const auto days = Days(line, words[1]))
        row.Days = *days;
    else
        read = false;
    // The call stands before `&& read`: the other way round, a failure before it would skip it.
    read = Hours(line, words[2], row) && read;
    if (const auto rate = Amount(line, words[3]))
        row.Rate = *rate;
    else
        read = false;
    std::array<bool, 4> given {};
    for (std::size_t w = 4; w < words.size(); ++w)
        read = Option(line, words[w], row, given) && read;
    // The fee and the minimum are those of the row in force when the call
    // begins, which is a row without after=.
    if (row.After > 0 && (given[0] || given[1])) {
        Fail(line,
            std::string(given[0] ? "fee=" : "minimum=")
                + " belongs to a row a call can begin under: this row has after=");
        read = false;
    }
    if (!read) {
        m_refusedRowZones.push_back({ line, zone, true });
        return;
    }
    // Pushed together, so the two lists keep the same indexes; the row's Zone is filled in by
    // Finish.
    m_rows.push_back(row);
    m_rowZones.push_back(zone);
}

// Runs once all lines are read, in this order: rows and refused rows get their zones, the prefixes
// are sealed, the schedules built, and a Tariff made only when no error was raised at all.
TariffReading Parser::Finish()
{
    // Rows name their zones by name: [zones] may come after [rates].
    std::vector<bool> known(m_rows.size(), false);
    // A row without a zone stays in the list but is not marked in `known`, so no schedule gets it
    // and its Zone is never used.
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const auto zone = m_zoneByName.Find(m_rowZones[r]);
        if (!zone) {
            Fail(m_rows[r].Line, Quoted(m_rowZones[r]) + " is not a zone of [zones]");
            continue;
        }
        m_rows[r].Zone = *zone;
        known[r] = true;
    }
    m_refusedRow.assign(m_zones.size(), false);
    for (const RefusedRow& refused : m_refusedRowZones) {
        const auto zone = m_zoneByName.Find(refused.zone);
        if (zone)
            m_refusedRow[*zone] = true;
        else if (refused.nameChecked)
            Fail(refused.line, Quoted(refused.zone) + " is not a zone of [zones]");
    }
    if (m_zones.empty())
        Fail(0, "the tariff has no zones: [zones] lists none");
    m_prefixes.Seal([&](std::string_view prefix, int line, int first) {
        Fail(line, "prefix " + Quoted(prefix) + " is listed on line " + std::to_string(first) + " already");
    });

    // The rows of each zone, in the file's order: zone z's are
    // byZone[start[z] .. start[z + 1]).
    std::vector<std::uint32_t> start(m_zones.size() + 1, 0);
    // A counting sort: counts go one place up, then add up to the beginnings. Zones with 2, 0 and
    // 3 rows give 0, 2, 0, 3 and then 0, 2, 2, 5.
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        if (known[r])
            ++start[m_rows[r].Zone + 1];
    for (std::size_t z = 0; z < m_zones.size(); ++z)
        start[z + 1] += start[z];
    std::vector<std::uint32_t> byZone(start.back());
    // A copy that moves on as rows are placed, since `start` is still needed to cut out each
    // zone's share.
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        if (known[r])
            byZone[next[m_rows[r].Zone]++] = static_cast<std::uint32_t>(r);

    // Holidays are a kind of day of their own once there is a rule.
    const std::uint8_t checked = m_holidayLines ? EveryDayKind : EveryWeekday;
    // What is wrong with one zone's coverage, emptied for each zone. In a zone with a refused row,
    // errors at the zone's own line are dropped and those at other lines kept.
    std::vector<TariffLoadError> coverage;
    for (std::size_t z = 0; z < m_zones.size(); ++z) {
        TariffZone& zone = m_zones[z];
        coverage.clear();
        zone.Schedule = ZoneSchedule::Build(zone.Name, zone.Line, m_rows,
            std::span<const std::uint32_t>(byZone.data() + start[z], start[z + 1] - start[z]), checked,
            coverage);
        // A zone with a refused row would show gaps the refused row may fill.
        for (TariffLoadError& error : coverage)
            if (!m_refusedRow[z] || error.Line != zone.Line)
                Fail(error.Line, std::move(error.Text));
    }

    TariffReading reading;
    // Finish found its errors after those of the lines, so they are out of order. The sort is
    // stable: errors of one line stay in the order they were found, and the first of all is the
    // one TariffChoice shows.
    std::stable_sort(m_errors.begin(), m_errors.end(),
        [](const TariffLoadError& a, const TariffLoadError& b) { return a.Line < b.Line; });
    reading.Errors = std::move(m_errors);
    reading.MoreErrors = m_moreErrors;
    if (reading.Errors.empty() && reading.MoreErrors == 0) {
        // A tariff without a name, or with an empty one, goes by the file's label.
        if (m_settings.Name.empty())
            m_settings.Name = m_label;
        reading.Loaded.emplace(m_label, std::move(m_settings), std::move(m_holidays), std::move(m_zones),
            std::move(m_rows), std::move(m_prefixes));
    }
    return reading;
}

} // namespace

TariffReading TariffReader::Read(std::string_view bytes, const std::string& label)
{
    return Parser(label).Read(bytes);
}

TariffReading TariffReader::ReadFile(const std::string& path, const std::string& label)
{
    std::string bytes;
    try {
        const HeldFile file = HeldFile::Open(path, label);
        // One byte more than allowed is asked for: getting it shows that the file is too large,
        // with no need to read the rest.
        bytes = file.ReadUpTo(LargestFile + 1);
    } catch (const FileError& e) {
        TariffReading reading;
        reading.Errors.push_back({ 0, "cannot be read: " + FileErrorMessage(e.Code()) });
        return reading;
    }
    if (bytes.size() > LargestFile) {
        TariffReading reading;
        reading.Errors.push_back({ 0, "the file is larger than a tariff may be (64 MB)" });
        return reading;
    }
    return Read(bytes, label);
}

std::string TariffReader::Message(const std::string& label, const TariffLoadError& error)
{
    if (error.Line == 0)
        return label + ": " + error.Text;
    return label + ", line " + std::to_string(error.Line) + ": " + error.Text;
}

} // namespace tellaro

#include "core/JournalReader.h"

#include "core/Error.h"
#include "core/JournalFormat.h"
#include "core/SpreadsheetCell.h"
#include "core/TextCodec.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tellaro {

namespace {

// The columns a call is read from, in JournalColumns' order.
enum Column : std::size_t
{
    Start,
    Seconds,
    Name,
    Number,
    Dialled,
    Line,
    Carrier,
    Zone,
    Tariff,
    Cost,
    Outcome,
    ColumnCount,
};
constexpr bool Required[ColumnCount]
    = { true, true, true, true, false, false, false, false, false, true, true };
constexpr std::size_t Missing = static_cast<std::size_t>(-1);

std::string Quoted(std::string_view text)
{
    // Appended, not "x" + a temporary: GCC 12 at -O3 takes that insert for an
    // overlapping copy (-Wrestrict), wrongly.
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

// The records of a CSV text, one at a time, with the lines they start on.
class Records
{
public:
    explicit Records(std::string_view text)
        : m_text(text)
    {
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    // The next record's fields (views into the text, or into the record's
    // own storage for a field with doubled quotes), or false at the end. A
    // record that breaks the rules has `error` set, its fields undefined.
    struct Record
    {
        std::size_t line = 0;
        std::string_view text; // without its line end
        std::vector<std::string_view> fields;
        std::string error;
    };
    bool Next(Record& record)
    {
        // Empty lines hold no record.
        while (m_pos < m_text.size() && IsLineEnd(m_text[m_pos]))
            SkipLineEnd();
        if (m_pos >= m_text.size())
            return false;
        record.line = m_line;
        record.fields.clear();
        record.error.clear();
        const std::size_t begin = m_pos;
        std::size_t used = 0; // of m_unquoted
        for (;;) {
            if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                std::optional<std::string_view> field = QuotedField(used);
                if (!field) {
                    record.error = "a quoted field is never closed";
                    // The rest of the text is one field: the reading goes
                    // on on the line after the record's first.
                    m_pos = begin;
                    m_line = record.line;
                    while (m_pos < m_text.size() && !IsLineEnd(m_text[m_pos]))
                        ++m_pos;
                    record.text = m_text.substr(begin, m_pos - begin);
                    SkipLineEnd();
                    return true;
                }
                record.fields.push_back(*field);
                if (m_pos < m_text.size() && m_text[m_pos] != ',' && !IsLineEnd(m_text[m_pos]))
                    record.error = "a quoted field must be followed by a comma or the end of the line";
            } else {
                const std::size_t start = m_pos;
                while (m_pos < m_text.size() && m_text[m_pos] != ',' && !IsLineEnd(m_text[m_pos])) {
                    if (m_text[m_pos] == '"' && record.error.empty())
                        record.error = "a quote inside a field that does not start with a quote";
                    ++m_pos;
                }
                record.fields.push_back(m_text.substr(start, m_pos - start));
            }
            if (!record.error.empty()) {
                while (m_pos < m_text.size() && !IsLineEnd(m_text[m_pos]))
                    ++m_pos;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            record.text = m_text.substr(begin, m_pos - begin);
            SkipLineEnd();
            return true;
        }
    }

    // The lines the text holds.
    std::size_t Lines() const { return m_line - (m_endedWithLineEnd || m_text.size() == 0 ? 1 : 0); }

private:
    static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

    // CR LF, LF or CR, when one is at the current place.
    void SkipLineEnd()
    {
        if (m_pos >= m_text.size())
            return;
        if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')
            ++m_pos;
        ++m_pos;
        ++m_line;
        m_endedWithLineEnd = m_pos == m_text.size();
    }

    // The quoted field at the current place, its quotes undone; nothing
    // when it is never closed.
    std::optional<std::string_view> QuotedField(std::size_t& used)
    {
        const std::size_t start = ++m_pos;
        bool doubled = false;
        for (;;) {
            if (m_pos >= m_text.size())
                return std::nullopt;
            const char c = m_text[m_pos];
            if (c == '"') {
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                    doubled = true;
                    m_pos += 2;
                    continue;
                }
                break;
            }
            if (IsLineEnd(c)) {
                if (c == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')
                    ++m_pos;
                ++m_line;
            }
            ++m_pos;
        }
        const std::string_view inside = m_text.substr(start, m_pos - start);
        ++m_pos; // the closing quote
        if (!doubled)
            return inside;
        if (used == m_unquoted.size())
            m_unquoted.emplace_back();
        std::string& field = m_unquoted[used++];
        field.clear();
        for (std::size_t i = 0; i < inside.size(); ++i) {
            field += inside[i];
            if (inside[i] == '"')
                ++i;
        }
        return std::string_view(field);
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
    bool m_endedWithLineEnd = false;
    // The fields with doubled quotes of the current record, undone; where
    // they stay while more are added, as the record's views point into them.
    std::deque<std::string> m_unquoted;
};

std::string_view Unguarded(std::string_view cell)
{
    if (cell.size() >= 2 && cell.front() == '\'' && StartsLikeAFormula(cell.substr(1)))
        cell.remove_prefix(1);
    return cell;
}

bool IsUtf8(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            std::u32string ignored;
            return DecodeUtf8(text, ignored);
        }
    return true;
}

std::optional<std::int64_t> ReadSeconds(std::string_view text)
{
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string OutcomeWords()
{
    std::string words;
    for (const CallOutcome outcome : { CallOutcome::Answered, CallOutcome::Busy, CallOutcome::NoAnswer,
             CallOutcome::Rejected, CallOutcome::Failed, CallOutcome::Cancelled }) {
        if (!words.empty())
            words += ", ";
        words += CallOutcomeText(outcome);
    }
    return words;
}

} // namespace

JournalReader::JournalReader()
    : m_costs(RegionalSettings {}) // the defaults: a point before the decimals
{ }

CallLogReader::TextRead JournalReader::Read(
    std::string_view text, const CallSink& call, const CallLogReader::UnreadableSink& unreadable) const
{
    Records records(text);
    Records::Record record;
    std::array<std::size_t, ColumnCount> at;
    at.fill(Missing);
    std::vector<std::string> header;
    bool haveHeader = false;
    while (records.Next(record)) {
        if (!haveHeader) {
            if (!record.error.empty())
                throw Error("line " + std::to_string(record.line) + ": " + record.error);
            for (std::size_t i = 0; i < record.fields.size(); ++i) {
                for (std::size_t c = 0; c < ColumnCount; ++c)
                    if (record.fields[i] == JournalColumns[c] && at[c] == Missing)
                        at[c] = i;
            }
            for (std::size_t c = 0; c < ColumnCount; ++c)
                if (Required[c] && at[c] == Missing)
                    throw Error("line " + std::to_string(record.line) + ": " + Quoted(record.text)
                        + " is not a journal's header: the column \"" + std::string(JournalColumns[c])
                        + "\" is missing");
            header.assign(record.fields.begin(), record.fields.end());
            haveHeader = true;
            continue;
        }
        const auto fail = [&](std::string reason) {
            unreadable({ record.line, record.text, std::move(reason) });
        };
        if (!record.error.empty()) {
            fail(record.error);
            continue;
        }
        if (std::equal(record.fields.begin(), record.fields.end(), header.begin(), header.end()))
            continue;
        if (record.fields.size() != header.size()) {
            fail(std::to_string(record.fields.size()) + (record.fields.size() == 1 ? " field" : " fields")
                + ", the header has " + std::to_string(header.size()));
            continue;
        }
        if (!IsUtf8(record.text)) {
            fail("the text is not valid UTF-8");
            continue;
        }
        const auto field = [&](Column c) {
            return at[c] == Missing ? std::string_view() : Unguarded(record.fields[at[c]]);
        };
        JournalCall read;
        read.LineNumber = record.line;
        read.StartText = field(Start);
        const std::optional<LocalDateTime> start = ReadStartText(read.StartText);
        if (!start) {
            fail(Quoted(read.StartText) + " is not a start of the form 2027-01-04T17:59:30+01:00");
            continue;
        }
        read.Start = *start;
        const std::optional<std::int64_t> seconds = ReadSeconds(field(Seconds));
        if (!seconds) {
            fail(Quoted(field(Seconds)) + " is not a number of seconds");
            continue;
        }
        read.Seconds = *seconds;
        const std::optional<std::int64_t> cost = m_costs.ReadCost(field(Cost));
        if (!cost) {
            fail(Quoted(field(Cost))
                + (m_costs.IsCostTooLarge(field(Cost)) ? " is too large a cost to count"
                                                       : " is not a cost with the decimal separator \".\""));
            continue;
        }
        read.Cost = *cost;
        const std::optional<CallOutcome> outcome = CallOutcomeOfText(field(Outcome));
        if (!outcome) {
            fail(Quoted(field(Outcome)) + " is not an outcome (" + OutcomeWords() + ")");
            continue;
        }
        read.Outcome = *outcome;
        read.Name = field(Name);
        read.Number = field(Number);
        read.Dialled = field(Dialled);
        read.Line = field(Line);
        read.Carrier = field(Carrier);
        read.Zone = field(Zone);
        read.Tariff = field(Tariff);
        call(read);
    }
    return { records.Lines(), text.size() };
}

} // namespace tellaro

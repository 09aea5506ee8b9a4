#include "tools/CallRecordWriter.h"

#include "tools/IsoDate.h"

#include "core/Cp1252.h"
#include "core/SpreadsheetCell.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace tellaro::logtool {

namespace {

constexpr std::size_t FlushSize = 1 << 20;

// A log's byte (Windows-1252) as UTF-8, added to `out`: the ASCII half as
// it is, the upper half through the program's one table.
void AppendUtf8Of(std::string& out, unsigned char byte)
{
    if (byte < 0x80) {
        out += static_cast<char>(byte);
        return;
    }
    const std::uint16_t c = Cp1252UpperHalf()[byte - 0x80];
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// A text field of the log (Windows-1252) as UTF-8: guarded against being
// run as a spreadsheet formula (core/SpreadsheetCell.h), quoted by RFC 4180
// where it must be. Both depend on ASCII characters alone, which the bytes
// and their UTF-8 share, so the field is written in one pass.
void AppendCsvField(std::string& out, std::string_view bytes)
{
    const bool quoted = bytes.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted)
        out += '"';
    if (StartsLikeAFormula(bytes))
        out += '\'';
    for (const char c : bytes) {
        if (c == '"' && quoted)
            out += '"';
        AppendUtf8Of(out, static_cast<unsigned char>(c));
    }
    if (quoted)
        out += '"';
}

void AppendJsonString(std::string& out, std::string_view bytes)
{
    out += '"';
    for (const char c : bytes) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                AppendUtf8Of(out, static_cast<unsigned char>(c));
            }
        }
    }
    out += '"';
}

// Digits of `value`, at least `width` of them, zeros in front.
void AppendDigits(std::string& out, std::uint64_t value, int width)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0)
        out += digits[--n];
}

// AmountText(cost, ".") and IsoDate(date), written in place.
void AppendCost(std::string& out, std::int64_t thousandths)
{
    if (thousandths < 0)
        out += '-';
    const std::uint64_t magnitude = thousandths < 0 ? 0 - static_cast<std::uint64_t>(thousandths)
                                                    : static_cast<std::uint64_t>(thousandths);
    AppendDigits(out, magnitude / 1000, 1);
    out += '.';
    AppendDigits(out, magnitude % 1000, 3);
}

void AppendDate(std::string& out, const CallDate& date)
{
    if (date.Year < 0 || date.Year > 9999 || date.Month < 0 || date.Month > 99 || date.Day < 0
        || date.Day > 99) {
        out += IsoDate(date);
        return;
    }
    AppendDigits(out, static_cast<std::uint64_t>(date.Year), 4);
    out += '-';
    AppendDigits(out, static_cast<std::uint64_t>(date.Month), 2);
    out += '-';
    AppendDigits(out, static_cast<std::uint64_t>(date.Day), 2);
}

} // namespace

CallRecordWriter::CallRecordWriter(std::ostream& out, Format format)
    : m_out(out)
    , m_format(format)
{
    m_buffer.reserve(FlushSize + 4096);
}

void CallRecordWriter::Add(const LoggedCall& call)
{
    // Written straight into the buffer: no text of its own for a call.
    if (m_format == Format::Csv) {
        if (!m_started)
            m_buffer += "Number,Name,Cost,Date\r\n";
        AppendCsvField(m_buffer, call.Number);
        m_buffer += ',';
        AppendCsvField(m_buffer, call.Name);
        m_buffer += ',';
        AppendCost(m_buffer, call.Cost);
        m_buffer += ',';
        AppendDate(m_buffer, call.Date);
        m_buffer += "\r\n";
    } else {
        m_buffer += m_started ? ",\n  {\"number\": " : "[\n  {\"number\": ";
        AppendJsonString(m_buffer, call.Number);
        m_buffer += ", \"name\": ";
        AppendJsonString(m_buffer, call.Name);
        m_buffer += ", \"cost\": ";
        AppendCost(m_buffer, call.Cost);
        m_buffer += ", \"date\": \"";
        AppendDate(m_buffer, call.Date);
        m_buffer += "\"}";
    }
    m_started = true;
    if (m_buffer.size() >= FlushSize)
        Flush();
}

void CallRecordWriter::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_format == Format::Csv) {
        if (!m_started)
            m_buffer += "Number,Name,Cost,Date\r\n";
    } else {
        m_buffer += m_started ? "\n]\n" : "[]\n";
    }
    Flush();
    m_out.flush();
}

void CallRecordWriter::Flush()
{
    m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_buffer.clear();
}

} // namespace tellaro::logtool

#include "tools/CallRecordWriter.h"

#include "tools/AmountText.h"
#include "tools/IsoDate.h"

#include "core/Cp1252.h"
#include "core/SpreadsheetCell.h"

#include <cstdio>

namespace tellaro::logtool {

namespace {

constexpr std::size_t FlushSize = 1 << 20;

// A text field: guarded against being run as a spreadsheet formula
// (core/SpreadsheetCell.h), quoted by RFC 4180 where it must be.
void AppendCsvField(std::string& out, const std::string& text)
{
    const std::string field = GuardedCell(text);
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void AppendJsonString(std::string& out, const std::string& utf8)
{
    out += '"';
    for (const char c : utf8) {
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
                out += c;
            }
        }
    }
    out += '"';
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
    const std::string number = Cp1252ToUtf8(call.Number);
    const std::string name = Cp1252ToUtf8(call.Name);
    const std::string cost = AmountText(call.Cost, ".");
    const std::string date = IsoDate(call.Date);
    if (m_format == Format::Csv) {
        if (!m_started)
            m_buffer += "Number,Name,Cost,Date\r\n";
        AppendCsvField(m_buffer, number);
        m_buffer += ',';
        AppendCsvField(m_buffer, name);
        m_buffer += ',' + cost + ',' + date + "\r\n";
    } else {
        m_buffer += m_started ? ",\n  {\"number\": " : "[\n  {\"number\": ";
        AppendJsonString(m_buffer, number);
        m_buffer += ", \"name\": ";
        AppendJsonString(m_buffer, name);
        m_buffer += ", \"cost\": " + cost + ", \"date\": \"" + date + "\"}";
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

/*
 * Turns calls into CSV lines or the elements of one JSON array, written to a stream that is held
 * by reference and so has to outlive the writer. Add builds a whole record in m_record and writes
 * it in one go, calling Start for the heading or the opening bracket before the first. Finish
 * supplies that opening if no call came, closes the array and flushes. Calls go to Add before
 * Finish; a second Finish does nothing.
 */
#include "report/CallRecordWriter.h"

#include "report/IsoDate.h"

#include "core/CostText.h"
#include "core/SpreadsheetCell.h"

#include <cstdio>

namespace tellaro::report {

namespace {

void AddCsvField(std::string& out, std::string_view text)
{
    const bool guarded = StartsLikeAFormula(text);
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted)
        out += '"';
    // The apostrophe goes inside the quotes, as part of the field's text: a guarded =1,2 comes out
    // as "'=1,2".
    if (guarded)
        out += '\'';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    if (quoted)
        out += '"';
}

void AddJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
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
            // The cast matters where char is signed: the bytes of UTF-8 above 0x7F would be
            // negative there, pass for less than 0x20 and be escaped one by one.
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

CallRecordWriter::CallRecordWriter(std::ostream& out, Format format, bool details)
    : m_out(out)
    , m_format(format)
    , m_details(details)
{ }

void CallRecordWriter::Start()
{
    m_started = true;
    if (m_format == Format::Csv)
        m_out << (m_details ? "Number,Name,Cost,Date,Start,Seconds,Line,Outcome\r\n"
                            : "Number,Name,Cost,Date\r\n");
    else
        m_out << "[";
}

void CallRecordWriter::Add(const ReportCall& call)
{
    std::string& out = m_record;
    out.clear();
    const std::string cost = AmountText(call.Cost, ".");
    if (m_format == Format::Csv) {
        AddCsvField(out, call.Number);
        out += ',';
        AddCsvField(out, call.Name);
        out += ',' + cost + ',' + IsoDate(call.Date);
        if (m_details) {
            out += ',' + std::string(call.StartText) + ',' + std::to_string(call.Seconds) + ',';
            AddCsvField(out, call.Line);
            out += ',' + std::string(CallOutcomeText(call.Outcome));
        }
        out += "\r\n";
    } else {
        out += m_started ? ",\n  {\"number\": " : "\n  {\"number\": ";
        AddJsonString(out, call.Number);
        out += ", \"name\": ";
        AddJsonString(out, call.Name);
        out += ", \"cost\": " + cost + ", \"date\": \"" + IsoDate(call.Date) + "\"";
        if (m_details) {
            out += ", \"start\": \"" + std::string(call.StartText)
                + "\", \"seconds\": " + std::to_string(call.Seconds) + ", \"line\": ";
            AddJsonString(out, call.Line);
            out += ", \"outcome\": \"" + std::string(CallOutcomeText(call.Outcome)) + "\"";
        }
        out += "}";
    }
    // Start sets m_started, so it has to come after the record is built: the first JSON object is
    // the one that found it false and left out the comma.
    if (!m_started)
        Start();
    m_out.write(out.data(), static_cast<std::streamsize>(out.size()));
}

void CallRecordWriter::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Without calls the JSON is "[]" on one line; after calls the bracket gets a line of its own.
    if (!m_started) {
        Start();
        if (m_format == Format::Json)
            m_out << "]\n";
    } else if (m_format == Format::Json) {
        m_out << "\n]\n";
    }
    m_out.flush();
}

} // namespace tellaro::report

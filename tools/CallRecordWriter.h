#pragma once

#include "core/CallLogReader.h"

#include <cstddef>
#include <ostream>
#include <string>

namespace tellaro::logtool {

// Writes the calls of a log as clean records, one per call: number, name
// (UTF-8), cost as a decimal with a point and three decimals, ISO date.
//
// CSV by RFC 4180: the heading "Number,Name,Cost,Date", lines ending in
// carriage return and line feed, a field in double quotes when it holds a
// comma, a double quote, a carriage return or a line feed, with its double
// quotes doubled. JSON: one array of objects {"number", "name", "cost",
// "date"}, the cost a JSON number.
class CallRecordWriter
{
public:
    enum class Format
    {
        Csv,
        Json,
    };

    CallRecordWriter(std::ostream& out, Format format);
    CallRecordWriter(const CallRecordWriter&) = delete;
    CallRecordWriter& operator=(const CallRecordWriter&) = delete;

    void Add(const LoggedCall& call);
    // Ends the output (the heading or the array's end) and flushes it.
    void Finish();

private:
    void Flush();
    // Room for `bytes` more at the end of the buffer, flushed first when
    // they do not fit.
    char* Room(std::size_t bytes);

    std::ostream& m_out;
    Format m_format;
    // Its first m_used bytes are the output not yet written.
    std::string m_buffer;
    std::size_t m_used = 0;
    bool m_started = false;
    bool m_finished = false;
};

} // namespace tellaro::logtool

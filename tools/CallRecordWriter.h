#pragma once

#include "core/CallLogReader.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace tellaro::logtool {

class PieceReader;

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

    // Adds every call of `log` as `pieces` reads it, the records made on its
    // threads and written in the order of the log: the same output as Add
    // for each call in order. Unreadable lines go to `unreadable` as the
    // reader hands them over. Returns where the text ended.
    CallLogReader::TextRead AddAll(
        std::string_view log, const PieceReader& pieces, const CallLogReader::UnreadableSink& unreadable);

    // Ends the output (the heading or the array's end) and flushes it.
    void Finish();

private:
    // Output not yet written: its first `used` bytes.
    struct alignas(128) Buffer
    {
        std::string bytes;
        std::size_t used = 0;
    };
    class PieceRecords;

    // The record of a call at the end of `buffer`, written as for a call
    // after the first (JSON: with the comma before it; CSV: no heading).
    void Put(Buffer& buffer, const LoggedCall& call) const;
    // Writes `bytes`, records as Put makes them, with the heading or the
    // array's start before the first record of all.
    void Write(std::string_view bytes);
    void Flush();

    std::ostream& m_out;
    Format m_format;
    Buffer m_buffer;
    bool m_started = false;
    bool m_finished = false;
};

} // namespace tellaro::logtool

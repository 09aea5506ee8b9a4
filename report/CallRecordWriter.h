#pragma once

#include "report/ReportCall.h"

#include <ostream>
#include <string>

namespace tellaro::report {

// Writes calls as clean records, one per call: number, name, cost as a
// decimal with a point and three decimals, ISO date; for a journal's calls
// also the start (as the journal has it), the length in seconds, the line
// and the outcome. Texts in UTF-8.
//
// CSV by RFC 4180: the heading "Number,Name,Cost,Date" (with
// ",Start,Seconds,Line,Outcome" for a journal), lines ending in carriage
// return and line feed, a field in double quotes when it holds a comma, a
// double quote, a carriage return or a line feed, with its double quotes
// doubled, and an apostrophe in front of a field that starts like a
// spreadsheet formula (core/SpreadsheetCell.h). JSON: one array of objects
// {"number", "name", "cost", "date"} (and "start", "seconds", "line",
// "outcome"), the cost and the seconds JSON numbers.
class CallRecordWriter
{
public:
    enum class Format
    {
        Csv,
        Json,
    };

    // `details`: the calls are a journal's.
    CallRecordWriter(std::ostream& out, Format format, bool details);
    CallRecordWriter(const CallRecordWriter&) = delete;
    CallRecordWriter& operator=(const CallRecordWriter&) = delete;

    void Add(const ReportCall& call);

    // Ends the output (the heading when no call came, or the array's end) and
    // flushes it.
    void Finish();

private:
    void Start();

    std::ostream& m_out;
    Format m_format;
    bool m_details;
    bool m_started = false;
    bool m_finished = false;
    std::string m_record; // kept for its memory
};

} // namespace tellaro::report

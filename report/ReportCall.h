#pragma once

#include "core/CallLogReader.h"
#include "core/CallRecord.h"
#include "core/LocalDateTime.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tellaro::report {

// One call as the reports count it, from a line of "Log.txt" or a record of
// the journal "calls.csv". Texts are UTF-8 views that hold while the call is
// handed over.
//
// A line of "Log.txt" holds a number, a name, a cost and a date (the day the
// program was started, no time, no length); a journal's record holds the
// call's details besides (HasDetails): its start with the time and the
// offset, its length, the line and how it ended.
struct ReportCall
{
    std::size_t LineNumber = 0; // 1-based: the line in its file, as the file's reader counts
    CallDate Date;
    std::string_view Number;
    std::string_view Name;
    std::int64_t Cost = 0; // thousandths of the currency unit, exactly as written

    bool HasDetails = false;
    LocalDateTime Start; // with its UTC offset
    std::string_view StartText; // "2027-01-04T17:59:30+01:00"
    std::int64_t Seconds = 0;
    std::string_view Line; // the port box's text
    CallOutcome Outcome = CallOutcome::Answered;
};

} // namespace tellaro::report

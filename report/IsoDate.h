#pragma once

#include "core/CallLogReader.h"

#include <string>

namespace tellaro::report {

// "2024-03-15": the date every output of the log tool uses, whatever the
// log's own date form.
std::string IsoDate(const CallDate& date);

// "2024-03".
std::string IsoMonth(int year, int month);

} // namespace tellaro::report

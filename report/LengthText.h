#pragma once

#include <cstdint>
#include <string>

namespace tellaro::report {

// A call's length as the reports show it: hours, minutes and seconds,
// h:mm:ss ("0:01:35", "26:01:01"). A negative length (which no call has)
// gets a minus sign in front.
std::string LengthText(std::int64_t seconds);

} // namespace tellaro::report

#pragma once

#include <optional>
#include <string>

namespace tellaro {

// The number of a serial port's name, "COM1" to "COM999" (no leading zero);
// nothing for any other name.
std::optional<int> PortNumber(const std::string& portName);

} // namespace tellaro

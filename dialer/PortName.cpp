/*
 * Reads the number out of a port name; the length test leaves one to three digits, so std::stoi
 * can neither fail nor overflow.
 */
#include "dialer/PortName.h"

#include <algorithm>

namespace tellaro {

std::optional<int> PortNumber(const std::string& portName)
{
    if (portName.size() < 4 || portName.size() > 6 || portName.compare(0, 3, "COM") != 0)
        return std::nullopt;
    const std::string digits = portName.substr(3);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })
        || digits[0] == '0')
        return std::nullopt;
    return std::stoi(digits);
}

} // namespace tellaro

#pragma once

#include "dialer/ISerialPortOpener.h"

namespace tellaro {

// Serial ports on Windows: "COM1" to "COM4" opened for writing only, with no
// sharing, failing when the port does not exist. Line settings stay as the
// system has them.
class Win32SerialPortOpener : public ISerialPortOpener
{
public:
    std::unique_ptr<ISerialPort> Open(const std::string& portName) override;
};

} // namespace tellaro

#pragma once

#include "dialer/ISerialPortOpener.h"

#include <chrono>
#include <string>

namespace tellaro {

// Serial ports on Windows: "COMn" is the system's device of that name, opened
// for writing only, with no sharing (a port another program has open cannot
// be opened), failing when the port does not exist or is no serial device.
// Line settings stay as the system has them; only the write time-out is set
// while the port is open, so that a device that stops taking bytes makes a
// write fail after writeTimeout, as on POSIX systems.
class Win32SerialPortOpener : public ISerialPortOpener
{
public:
    static constexpr std::chrono::milliseconds DefaultWriteTimeout { 5000 };

    explicit Win32SerialPortOpener(std::chrono::milliseconds writeTimeout = DefaultWriteTimeout);

    std::unique_ptr<ISerialPort> Open(const std::string& portName) override;
    SerialPortCheck Check(const std::string& portName) const override;
    // DevicePath: Windows names a port's device by the port's own name.
    std::string RealDevicePath(const std::string& portName) const override { return DevicePath(portName); }

    // The device path a port name stands for ("\\.\COM3", which reaches
    // ports above COM9 too); empty when the name is not "COMn".
    static std::string DevicePath(const std::string& portName);

private:
    std::chrono::milliseconds m_writeTimeout;
};

} // namespace tellaro

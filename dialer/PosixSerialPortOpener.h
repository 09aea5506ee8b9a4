#pragma once

#include "dialer/ISerialPortOpener.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace tellaro {

// Serial ports on POSIX systems. "COMn" is the entry named "COMn" in the
// program folder when there is one (usually a link the user makes to a serial
// device, e.g. /dev/ttyACM0), otherwise /dev/ttyS(n-1). The device is opened
// for writing only, without changing its line settings and without waiting
// for a modem's carrier line; only a terminal counts as a serial port. A
// port counts as held by another program when that program has it locked
// (flock or TIOCEXCL), or when a UUCP lock file "LCK..<device name>" in the
// lock folder names a live process. While the port is open, Tellaro holds
// such a lock file itself (made with O_EXCL, removed on close; none where the
// lock folder cannot be written).
class PosixSerialPortOpener : public ISerialPortOpener
{
public:
    static constexpr std::chrono::milliseconds DefaultWriteTimeout { 5000 };

    // programFolder and lockFolder end with a separator.
    explicit PosixSerialPortOpener(std::string programFolder,
        std::chrono::milliseconds writeTimeout = DefaultWriteTimeout, std::string lockFolder = "/var/lock/");

    std::unique_ptr<ISerialPort> Open(const std::string& portName) override;
    SerialPortCheck Check(const std::string& portName) const override;
    // DevicePath with every link resolved; DevicePath itself when that path
    // does not lead to anything.
    std::string RealDevicePath(const std::string& portName) const override;

    // The path a port name stands for; empty when the name is not "COMn".
    std::string DevicePath(const std::string& portName) const;

private:
    // The port opened as a dial opens it (fd, -1 when refused), and what the
    // steps found.
    struct Opened
    {
        SerialPortCheck check;
        int fd = -1;
    };

    Opened OpenForWriting(const std::string& portName) const;
    // The lock file that names a live process as the device's holder, and
    // that process.
    std::optional<std::pair<std::string, long>> LockHolder(
        const std::string& entry, const std::string& device) const;

    std::string m_programFolder;
    std::chrono::milliseconds m_writeTimeout;
    std::string m_lockFolder;
};

} // namespace tellaro

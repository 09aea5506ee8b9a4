#pragma once

#include "dialer/ISerialPort.h"
#include "dialer/SerialPortCheck.h"

#include <memory>
#include <string>

namespace tellaro {

// Opens serial ports by their name ("COM1" to "COM4") for writing only, with
// no sharing, leaving the line settings as the system has them.
class ISerialPortOpener
{
public:
    virtual ~ISerialPortOpener() = default;

    // Nothing when the port does not exist, is not a serial device or is held
    // by another program.
    virtual std::unique_ptr<ISerialPort> Open(const std::string& portName) = 0;

    // The device Open would open for portName, as the system names it (on
    // POSIX systems its real path, every link resolved), so that it can be
    // compared with the devices other programs hold. Empty when the name is
    // not "COMn" or the opener does not know devices by path.
    virtual std::string RealDevicePath(const std::string& portName) const
    {
        (void)portName;
        return {};
    }

    // Looks at the port as Open would, without dialling: which device it is
    // and whether Open could open it now, or why not. Nothing is sent to the
    // device and nothing of the look stays behind (no lock, no setting).
    // NotChecked where the opener cannot look.
    virtual SerialPortCheck Check(const std::string& portName) const
    {
        SerialPortCheck check;
        check.path = RealDevicePath(portName);
        return check;
    }
};

// The serial ports of the system this program runs on. On POSIX systems a
// port "COMn" is the entry of that name in the program folder when there is
// one, else /dev/ttyS(n-1); on Windows the folder is not used.
std::unique_ptr<ISerialPortOpener> MakeSystemSerialPortOpener(const std::string& programFolder);

} // namespace tellaro

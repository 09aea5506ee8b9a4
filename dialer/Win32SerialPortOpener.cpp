#include "dialer/Win32SerialPortOpener.h"

#include "dialer/Win32SerialPort.h"

namespace tellaro {

std::unique_ptr<ISerialPort> Win32SerialPortOpener::Open(const std::string& portName)
{
    const HANDLE handle = CreateFileA(
        portName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<Win32SerialPort>(handle);
}

std::unique_ptr<ISerialPortOpener> MakeSystemSerialPortOpener(const std::string& /*programFolder*/)
{
    return std::make_unique<Win32SerialPortOpener>();
}

} // namespace tellaro

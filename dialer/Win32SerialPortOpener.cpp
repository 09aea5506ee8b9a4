#include "dialer/Win32SerialPortOpener.h"

#include "dialer/PortName.h"
#include "dialer/Win32SerialPort.h"

#include <algorithm>
#include <string>

namespace tellaro {

Win32SerialPortOpener::Win32SerialPortOpener(std::chrono::milliseconds writeTimeout)
    : m_writeTimeout(writeTimeout)
{ }

std::string Win32SerialPortOpener::DevicePath(const std::string& portName)
{
    if (!PortNumber(portName))
        return {};
    return "\\\\.\\" + portName;
}

std::unique_ptr<ISerialPort> Win32SerialPortOpener::Open(const std::string& portName)
{
    const std::string path = DevicePath(portName);
    if (path.empty())
        return nullptr;
    const HANDLE handle = ::CreateFileA(
        path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    // Only a serial device has time-outs to read: anything else of that name
    // is left alone.
    COMMTIMEOUTS system {};
    if (::GetFileType(handle) != FILE_TYPE_CHAR || !::GetCommTimeouts(handle, &system)) {
        ::CloseHandle(handle);
        return nullptr;
    }
    COMMTIMEOUTS bounded = system;
    bounded.WriteTotalTimeoutMultiplier = 0;
    bounded.WriteTotalTimeoutConstant = static_cast<DWORD>(std::max<long long>(m_writeTimeout.count(), 1));
    if (!::SetCommTimeouts(handle, &bounded)) {
        ::CloseHandle(handle);
        return nullptr;
    }
    return std::make_unique<Win32SerialPort>(handle, system);
}

SerialPortCheck Win32SerialPortOpener::Check(const std::string& portName) const
{
    using Finding = SerialPortCheck::Finding;
    SerialPortCheck check;
    check.path = DevicePath(portName);
    check.device = check.path;
    if (check.path.empty()) {
        check.finding = Finding::NotAPortName;
        return check;
    }
    // Opened as Open opens it, and closed again: nothing is sent and the
    // port's settings stay as they are.
    const HANDLE handle = ::CreateFileA(
        check.path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            check.finding = Finding::Missing;
            break;
        case ERROR_ACCESS_DENIED: // a port another program has open
        case ERROR_SHARING_VIOLATION:
            check.finding = Finding::HeldByProgram;
            break;
        default:
            check.finding = Finding::CannotOpen;
            check.systemError = "Windows error " + std::to_string(error);
            break;
        }
        return check;
    }
    COMMTIMEOUTS system {};
    check.finding = ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetCommTimeouts(handle, &system)
        ? Finding::Ready
        : Finding::NotATerminal;
    ::CloseHandle(handle);
    return check;
}

std::unique_ptr<ISerialPortOpener> MakeSystemSerialPortOpener(const std::string& /*programFolder*/)
{
    return std::make_unique<Win32SerialPortOpener>();
}

} // namespace tellaro

#pragma once

#include "dialer/ISerialPort.h"

#include <windows.h>

namespace tellaro {

// A serial port opened with CreateFileA, written with WriteFile, closed with
// CloseHandle. Writes wait as the port's configured time-outs say.
class Win32SerialPort : public ISerialPort
{
public:
    explicit Win32SerialPort(HANDLE handle)
        : m_handle(handle)
    { }
    ~Win32SerialPort() override;
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    bool Write(std::string_view bytes) override;
    void Close() override;

private:
    HANDLE m_handle;
};

} // namespace tellaro

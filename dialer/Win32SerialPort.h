#pragma once

#include "dialer/ISerialPort.h"

#include <windows.h>

namespace tellaro {

// A serial port opened with CreateFileA, written with WriteFile, closed with
// CloseHandle. Each write waits at most the port's write time-out
// (COMMTIMEOUTS, set by Win32SerialPortOpener) for the device to take more
// bytes; the time-outs the port had before are given back when it closes.
class Win32SerialPort : public ISerialPort
{
public:
    Win32SerialPort(HANDLE handle, const COMMTIMEOUTS& systemTimeouts)
        : m_handle(handle)
        , m_systemTimeouts(systemTimeouts)
    { }
    ~Win32SerialPort() override;

    bool Write(std::string_view bytes) override;
    void Close() override;

private:
    HANDLE m_handle;
    COMMTIMEOUTS m_systemTimeouts;
    // A write gave up: what the device did not take is discarded on close,
    // so that closing does not wait for it.
    bool m_stalled = false;
};

} // namespace tellaro

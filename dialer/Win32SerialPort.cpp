#include "dialer/Win32SerialPort.h"

namespace tellaro {

Win32SerialPort::~Win32SerialPort()
{
    Close();
}

// Success is what the system reports; the count of bytes written is not
// compared with the length.
bool Win32SerialPort::Write(std::string_view bytes)
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    return WriteFile(m_handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
}

void Win32SerialPort::Close()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
}

} // namespace tellaro

#include "dialer/Win32SerialPort.h"

#include <algorithm>

namespace tellaro {

Win32SerialPort::~Win32SerialPort()
{
    Close();
}

// A write that runs into the time-out ends with success and fewer bytes
// written: the rest goes in a further write, each with the whole bound, as
// long as the device takes some; one that takes nothing within the bound is
// a stalled device.
bool Win32SerialPort::Write(std::string_view bytes)
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(m_handle, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            m_stalled = true;
            return false;
        }
        done += written;
    }
    return true;
}

void Win32SerialPort::Close()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    if (m_stalled)
        ::PurgeComm(m_handle, PURGE_TXABORT | PURGE_TXCLEAR);
    ::SetCommTimeouts(m_handle, &m_systemTimeouts);
    ::CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
}

} // namespace tellaro

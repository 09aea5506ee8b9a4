#pragma once

// Windows only: on POSIX systems, which have no sharing modes, it declares
// nothing.
#ifdef _WIN32

#include <filesystem>
#include <stdexcept>
#include <string>

#include <windows.h>

namespace tellaro::test {

// Windows' own unreadable, unwritable file: another program (an editor, a
// backup tool) has it open and shares nothing, until the object goes. The
// sharing check is made per open, so this process stands in for the other
// program. Throws std::runtime_error when the file cannot be opened.
class HeldWithoutSharing
{
public:
    explicit HeldWithoutSharing(const std::string& path)
        : m_handle(::CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ, 0, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot hold " + path);
    }
    ~HeldWithoutSharing() { ::CloseHandle(m_handle); }
    HeldWithoutSharing(const HeldWithoutSharing&) = delete;
    HeldWithoutSharing& operator=(const HeldWithoutSharing&) = delete;

private:
    HANDLE m_handle;
};

} // namespace tellaro::test

#endif // _WIN32

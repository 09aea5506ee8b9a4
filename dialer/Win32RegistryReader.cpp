#include "dialer/Win32RegistryReader.h"

#include <windows.h>

#include <vector>

namespace tellaro {

namespace {

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int size
        = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string Utf8(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int size = ::WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

} // namespace

std::optional<std::string> Win32RegistryReader::StringValue(
    Root root, const std::string& key, const std::string& name) const
{
    const HKEY top = root == Root::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const std::wstring wideKey = Wide(key);
    const std::wstring wideName = Wide(name);
    const LPCWSTR valueName = name.empty() ? nullptr : wideName.c_str();
    DWORD bytes = 0;
    // REG_EXPAND_SZ values come back expanded (as REG_SZ), as the shell uses
    // them; asking for REG_EXPAND_SZ itself would need RRF_NOEXPAND.
    const DWORD flags = RRF_RT_REG_SZ;
    if (::RegGetValueW(top, wideKey.c_str(), valueName, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // A value that grows between the two calls is asked for again, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        const LSTATUS status
            = ::RegGetValueW(top, wideKey.c_str(), valueName, flags, nullptr, buffer.data(), &size);
        if (status == ERROR_MORE_DATA) {
            bytes = size;
            continue;
        }
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        return Utf8(std::wstring(buffer.data()));
    }
    return std::nullopt;
}

} // namespace tellaro

#include "core/Win32Files.h"

#include "core/FileSystem.h"

#include <cstring>
#include <memory>

#include <winioctl.h>

namespace tellaro::win32 {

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

std::string Utf8(const wchar_t* wide, std::size_t length)
{
    if (length == 0)
        return {};
    const int size
        = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), size, nullptr, nullptr);
    return text;
}

int SystemCode(DWORD code)
{
    switch (code) {
    case ERROR_HANDLE_DISK_FULL:
        return SystemCodes::DiskFull;
    case ERROR_ALREADY_EXISTS:
        return SystemCodes::FileExists;
    default:
        return static_cast<int>(code);
    }
}

FileError LastFileError()
{
    return FileErrorFromCode(SystemCode(::GetLastError()));
}

std::optional<FileInfo> Look(const std::string& path)
{
    std::string final;
    try {
        final = FinalPath(path);
    } catch (const FileError&) {
        return std::nullopt;
    }
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!::GetFileAttributesExW(Wide(final).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    FileInfo info;
    info.attributes = data.dwFileAttributes;
    info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return info;
}

namespace {

// The symbolic-link form of a reparse point's data (the system's headers
// keep it among the driver kit's).
struct SymbolicLinkData
{
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
    ULONG flags;
    WCHAR names[1];
};
constexpr ULONG RelativeLink = 1;

} // namespace

std::optional<std::string> LinkText(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return std::nullopt;
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::unique_ptr<char[]> buffer(new char[MAXIMUM_REPARSE_DATA_BUFFER_SIZE]);
    DWORD size = 0;
    const BOOL read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.get(),
        MAXIMUM_REPARSE_DATA_BUFFER_SIZE, &size, nullptr);
    ::CloseHandle(handle);
    if (!read || size < offsetof(SymbolicLinkData, names))
        return std::nullopt;
    SymbolicLinkData link;
    std::memcpy(&link, buffer.get(), offsetof(SymbolicLinkData, names));
    if (link.tag != IO_REPARSE_TAG_SYMLINK)
        return std::nullopt; // a junction, a deduplicated or cloud file: no link of a file
    const char* names = buffer.get() + offsetof(SymbolicLinkData, names);
    const auto text = [&](WORD offset, WORD length) -> std::optional<std::wstring> {
        if (offsetof(SymbolicLinkData, names) + offset + length > size)
            return std::nullopt;
        std::wstring name(length / sizeof(wchar_t), L'\0');
        std::memcpy(name.data(), names + offset, length);
        return name;
    };
    std::optional<std::wstring> target = text(link.printOffset, link.printLength);
    if (!target || target->empty()) {
        // The name the system resolves: "\??\C:\folder\file" for an absolute one.
        target = text(link.substituteOffset, link.substituteLength);
        if (target && (link.flags & RelativeLink) == 0 && target->rfind(L"\\??\\", 0) == 0)
            target->erase(0, 4);
    }
    if (!target || target->empty())
        return std::nullopt;
    return Utf8(target->data(), target->size());
}

bool IsAbsolute(const std::string& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    return path.size() >= 2 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

} // namespace tellaro::win32

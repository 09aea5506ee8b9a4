#include "core/FileSystem.h"

#include "core/Errors.h"
#include "core/Win32Files.h"

#include <algorithm>
#include <vector>

#include <windows.h>

namespace tellaro {

using win32::Wide;

namespace {

// True when the user this process runs as is granted `access` to the file or
// folder by its access control list. A check that cannot be made counts as
// granted: the write itself then reports what fails.
bool AccessGranted(const std::string& path, DWORD access)
{
    const std::wstring name = Wide(path);
    const SECURITY_INFORMATION parts
        = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    ::GetFileSecurityW(name.c_str(), parts, nullptr, 0, &needed);
    if (needed == 0)
        return true;
    std::vector<char> descriptor(needed);
    if (!::GetFileSecurityW(name.c_str(), parts, descriptor.data(), needed, &needed))
        return true;
    HANDLE process = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process))
        return true;
    HANDLE token = nullptr;
    const BOOL duplicated = ::DuplicateToken(process, SecurityImpersonation, &token);
    ::CloseHandle(process);
    if (!duplicated)
        return true;
    GENERIC_MAPPING mapping { FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS };
    DWORD wanted = access;
    ::MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges {};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    const BOOL checked = ::AccessCheck(
        descriptor.data(), token, wanted, &mapping, &privileges, &privilegesSize, &granted, &allowed);
    ::CloseHandle(token);
    return !checked || allowed;
}

} // namespace

bool FileExists(const std::string& path)
{
    const auto info = win32::Look(path);
    return info && !info->IsFolder();
}

bool PathExists(const std::string& path)
{
    return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsWritable(const std::string& path)
{
    const auto info = win32::Look(path);
    if (!info)
        return false;
    // The read-only attribute of a folder only marks it as customised.
    if (info->IsFolder())
        return AccessGranted(FinalPath(path), FILE_ADD_FILE);
    return !info->IsReadOnly() && AccessGranted(FinalPath(path), FILE_GENERIC_WRITE);
}

std::string FinalPath(const std::string& path)
{
    // As many links as the system itself follows.
    constexpr int MaxLinks = 63;
    std::string current = path;
    for (int hops = 0; hops <= MaxLinks; ++hops) {
        const auto link = win32::LinkText(current);
        if (!link)
            return current;
        current = win32::IsAbsolute(*link) ? *link : FolderOf(current) + "\\" + *link;
    }
    throw FileErrorFromCode(SystemCodes::InvalidName);
}

bool IsRunnableFile(const std::string& path)
{
    return FileExists(path);
}

std::string CanonicalPath(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::vector<wchar_t> name(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = ::GetFinalPathNameByHandleW(
            handle, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length < name.size())
            break;
        name.resize(length + 1);
    }
    ::CloseHandle(handle);
    if (length == 0)
        return {};
    // The system hands it back in its long form: "\\?\C:\..." or
    // "\\?\UNC\server\share\...".
    std::wstring text(name.data(), length);
    if (text.rfind(L"\\\\?\\UNC\\", 0) == 0)
        text = L"\\\\" + text.substr(8);
    else if (text.rfind(L"\\\\?\\", 0) == 0)
        text = text.substr(4);
    return win32::Utf8(text.data(), text.size());
}

bool FolderTakesNewFiles(const std::string& folder)
{
    const auto info = win32::Look(folder);
    return info && info->IsFolder() && AccessGranted(FinalPath(folder), FILE_ADD_FILE);
}

bool DeletedFileLeavesItsNameAtOnce()
{
    return false;
}

bool MakePrivateFolder(const std::string& path) noexcept
{
    try {
        MakeFolder(path);
        return IsFolder(path);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace tellaro

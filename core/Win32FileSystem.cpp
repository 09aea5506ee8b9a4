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

void WriteInPlace(const std::string& path, std::string_view bytes, bool append)
{
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw win32::CannotCreate(path, ::GetLastError());
    try {
        if (::GetFileType(handle) != FILE_TYPE_DISK)
            throw win32::CannotCreate(path, win32::InvalidName);
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(handle, data, chunk, &written, nullptr))
                throw win32::LastFileError();
            if (written == 0)
                throw win32::FileErrorFromCode(ERROR_DISK_FULL);
            data += written;
            left -= written;
        }
        if (!append) {
            LARGE_INTEGER end {};
            end.QuadPart = static_cast<LONGLONG>(bytes.size());
            if (!::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle))
                throw win32::LastFileError();
        }
        if (!::FlushFileBuffers(handle))
            throw win32::LastFileError();
    } catch (...) {
        ::CloseHandle(handle);
        throw;
    }
    if (!::CloseHandle(handle))
        throw win32::LastFileError();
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
    throw win32::FileErrorFromCode(win32::InvalidName);
}

bool CanReplaceFile(const std::string& linkOrFile)
{
    if (NameOf(linkOrFile).empty())
        return false;
    std::string path;
    try {
        path = FinalPath(linkOrFile);
    } catch (const FileError&) {
        return false;
    }
    if (path != linkOrFile && !PathExists(path))
        return false; // a dangling link
    const std::string folder = FolderOf(path);
    const auto folderInfo = win32::Look(folder);
    if (!folderInfo || !folderInfo->IsFolder() || !AccessGranted(FinalPath(folder), FILE_ADD_FILE))
        return false;
    DWORD error = 0;
    const auto existing = win32::Look(path, &error);
    if (!existing)
        return error == ERROR_FILE_NOT_FOUND;
    if (existing->IsFolder() || win32::IsDevice(path))
        return false;
    return IsWritable(path);
}

void OverwriteFile(const std::string& path, std::string_view bytes)
{
    WriteInPlace(path, bytes, false);
}

void AppendToFile(const std::string& path, std::string_view bytes)
{
    WriteInPlace(path, bytes, true);
}

bool DeletedFileLeavesItsNameAtOnce()
{
    return false;
}

void SyncFolder(const std::string& folder) noexcept
{
    // Renames are made with MOVEFILE_WRITE_THROUGH; a new link (LinkAs) is
    // not, and a folder opened for writing can be flushed where the file
    // system allows it.
    const HANDLE handle = ::CreateFileW(Wide(folder).c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    ::FlushFileBuffers(handle);
    ::CloseHandle(handle);
}

void RemoveFile(const std::string& path) noexcept
{
    ::DeleteFileW(Wide(path).c_str());
}

} // namespace tellaro

#pragma once

#include "core/Errors.h"

#include <cstdint>
#include <optional>
#include <string>

#include <windows.h>

// What the Win32 files of the file layer share: names converted at the
// system boundary (the program's paths are UTF-8, the W functions take
// UTF-16), FileErrors from Windows error codes, and a look at a file that
// follows symbolic links as the POSIX side's stat does.
namespace tellaro::win32 {

// A UTF-8 path as UTF-16 for the W functions. '/' stays: Windows takes it as
// a separator. Bytes that are not UTF-8 become U+FFFD.
std::wstring Wide(const std::string& utf8);
// UTF-16 from the system as UTF-8.
std::string Utf8(const wchar_t* wide, std::size_t length);

// The code a FileError carries for a Windows error code: the code itself
// (its message is keyed by it), with the two disk-full codes as one (112)
// and the two "already exists" codes as one (80).
int SystemCode(DWORD code);
// The FileError for GetLastError().
FileError LastFileError();

// What a name stands for, its links followed (a dangling link: nothing).
struct FileInfo
{
    DWORD attributes = 0;
    std::uint64_t size = 0;
    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsReadOnly() const { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }
};
// Nothing when the name stands for nothing.
std::optional<FileInfo> Look(const std::string& path);

// The text of a symbolic link (relative or absolute, as the link holds it),
// or nothing when path is no symbolic link.
std::optional<std::string> LinkText(const std::string& path);

// True when path is a bare drive or an absolute path ("C:\", "\\server\x", "/x").
bool IsAbsolute(const std::string& path);

} // namespace tellaro::win32

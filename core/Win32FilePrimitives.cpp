#include "core/PlatformFiles.h"

#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/TemporaryFileNames.h"
#include "core/Win32Files.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include <windows.h>

namespace tellaro {

using win32::Wide;

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Handle(FileHandle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

FileHandle Held(HANDLE handle)
{
    return reinterpret_cast<FileHandle>(handle);
}

// The one place a file another program holds for a moment (an antivirus
// or an indexer) is waited for: `call` is made again while it fails with a
// sharing or lock violation, waiting 25 ms longer each time, ten times at
// most (a little over a second in all).
template <typename Call> bool Patiently(Call call)
{
    constexpr int Retries = 10;
    constexpr DWORD Step = 25;
    for (int attempt = 0;; ++attempt) {
        if (call())
            return true;
        const DWORD code = ::GetLastError();
        if ((code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) || attempt == Retries) {
            ::SetLastError(code);
            return false;
        }
        ::Sleep(Step * static_cast<DWORD>(attempt + 1));
    }
}

HANDLE CreatePatiently(const std::string& path, DWORD access, DWORD sharing, SECURITY_ATTRIBUTES* security,
    DWORD disposition, DWORD flags)
{
    const std::wstring name = Wide(path);
    HANDLE handle = INVALID_HANDLE_VALUE;
    Patiently([&] {
        handle = ::CreateFileW(name.c_str(), access, sharing, security, disposition, flags, nullptr);
        return handle != INVALID_HANDLE_VALUE;
    });
    return handle;
}

FileHandle Opened(HANDLE handle, int& code)
{
    if (handle == INVALID_HANDLE_VALUE) {
        code = win32::SystemCode(::GetLastError());
        return NoFile;
    }
    return Held(handle);
}

// A security descriptor that gives the file to this process's user alone,
// as a POSIX lock file's mode 0600 does.
class OwnerOnly
{
public:
    OwnerOnly()
    {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        m_user.resize(size);
        const BOOL known = size != 0 && ::GetTokenInformation(token, TokenUser, m_user.data(), size, &size);
        ::CloseHandle(token);
        if (!known)
            return;
        const PSID user = reinterpret_cast<TOKEN_USER*>(m_user.data())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(user);
        m_acl.resize(aclSize);
        const auto acl = reinterpret_cast<PACL>(m_acl.data());
        if (!::InitializeAcl(acl, aclSize, ACL_REVISION)
            || !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user)
            || !::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION)
            || !::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE))
            return;
        // Not widened by what the folder hands down.
        ::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        m_attributes = { sizeof m_attributes, &m_descriptor, FALSE };
        m_ready = true;
    }
    SECURITY_ATTRIBUTES* Attributes() { return m_ready ? &m_attributes : nullptr; }

private:
    std::vector<char> m_user;
    std::vector<char> m_acl;
    SECURITY_DESCRIPTOR m_descriptor {};
    SECURITY_ATTRIBUTES m_attributes {};
    bool m_ready = false;
};

// Attributes a new file takes over from the one it replaces; read-only is
// not among them (such a file is not replaced), nor what only the system sets.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
    | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

FileHandle OpenLockFile(const std::string& path, int& code)
{
    OwnerOnly security;
    // Never through a link: the link itself is opened, and refused below.
    constexpr DWORD Flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE handle = CreatePatiently(
        path, GENERIC_READ | GENERIC_WRITE, ShareAll, security.Attributes(), OPEN_ALWAYS, Flags);
    // A lock file another user made, or made read-only, still locks.
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        handle = CreatePatiently(path, GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, Flags);
    if (handle == INVALID_HANDLE_VALUE)
        return Opened(handle, code);
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        ::CloseHandle(handle);
        code = SystemCodes::InvalidName;
        return NoFile;
    }
    return Held(handle);
}

} // namespace

FileHandle platform::Open(const std::string& path, OpenFor how, int& code)
{
    switch (how) {
    case OpenFor::Reading:
        // Other programs may still write, rename and delete the file while
        // it is held, as they may on POSIX systems; a folder opens (backup
        // semantics) only to be refused by the caller.
        return Opened(CreatePatiently(path, GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS),
            code);
    case OpenFor::Writing:
    case OpenFor::Appending:
        // Appending: every write lands at the end of the file. Both may be
        // asked what the file is (Identify needs the attributes).
        return Opened(CreatePatiently(path,
                          (how == OpenFor::Appending ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_WRITE)
                              | FILE_READ_ATTRIBUTES,
                          ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL),
            code);
    case OpenFor::Locking:
        return OpenLockFile(path, code);
    }
    code = SystemCodes::InvalidName;
    return NoFile;
}

FileHandle platform::Create(const std::string& path, const std::string& like, int& code)
{
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (!like.empty()) {
        if (const auto model = win32::Look(like); model && (model->attributes & KeptAttributes) != 0)
            attributes = model->attributes & KeptAttributes;
    }
    // CREATE_NEW: never opens an existing name, a planted link included.
    // Others may read it, and rename or delete it, while it is written.
    return Opened(CreatePatiently(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      CREATE_NEW, attributes),
        code);
}

// A pipe is read for what it holds now (never waiting for more); a device
// reads as empty: reading it could wait for ever.
std::size_t platform::ReadAt(
    FileHandle file, bool sequential, char* buffer, std::size_t size, std::uint64_t offset)
{
    const HANDLE handle = Handle(file);
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (sequential) {
        DWORD available = 0;
        if (::GetFileType(handle) != FILE_TYPE_PIPE
            || !::PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available == 0)
            return 0;
        want = std::min(want, available);
    }
    OVERLAPPED at {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!::ReadFile(handle, buffer, want, &read, sequential ? nullptr : &at)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE)
            return 0;
        throw FileErrorFromCode(win32::SystemCode(code));
    }
    return read;
}

void platform::WriteAll(FileHandle file, const char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(Handle(file), data, chunk, &written, nullptr))
            throw win32::LastFileError();
        if (written == 0)
            throw FileErrorFromCode(SystemCodes::DiskFull);
        data += written;
        size -= written;
    }
}

std::optional<std::uint64_t> platform::CopyRange(FileHandle, FileHandle, std::uint64_t, std::uint64_t)
{
    return std::nullopt;
}

void platform::Truncate(FileHandle file, std::uint64_t size)
{
    LARGE_INTEGER end {};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(Handle(file), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(Handle(file)))
        throw win32::LastFileError();
}

void platform::Flush(FileHandle file)
{
    if (!::FlushFileBuffers(Handle(file)))
        throw win32::LastFileError();
}

int platform::Close(FileHandle file)
{
    return ::CloseHandle(Handle(file)) ? 0 : win32::SystemCode(::GetLastError());
}

void platform::Replace(const std::string& fromPath, const std::string& toPath)
{
    const std::wstring from = Wide(fromPath);
    const std::wstring to = Wide(toPath);
    // One step, on disk before it returns.
    if (Patiently([&] {
            return ::MoveFileExW(
                from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        }))
        return;
    const DWORD code = ::GetLastError();
    // A file that is open cannot be renamed over, even where its holder
    // shares deletion, as Tellaro does with the files it holds (HeldFile):
    // ReplaceFileW moves it aside first, to a name no clean-up removes (a
    // crash half-way must not lose it), then puts the new one in its place.
    // Failing, both keep their names; a replaced file it left under the
    // aside name is put back.
    if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || !PathExists(toPath))
        throw FileErrorFromCode(win32::SystemCode(code));
    const std::wstring aside = Wide(TemporaryNameFor(toPath + ".replaced"));
    if (!::ReplaceFileW(to.c_str(), from.c_str(), aside.c_str(),
            REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
            ::MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
        throw FileErrorFromCode(
            win32::SystemCode(failure == ERROR_UNABLE_TO_REMOVE_REPLACED ? code : failure));
    }
    // Gone once its last holder closes it.
    ::DeleteFileW(aside.c_str());
}

bool platform::Link(const std::string& existing, const std::string& name)
{
    if (::CreateHardLinkW(Wide(name).c_str(), Wide(existing).c_str(), nullptr))
        return true;
    const int code = win32::SystemCode(::GetLastError());
    if (code == SystemCodes::FileExists)
        return false;
    throw FileErrorFromCode(code);
}

void platform::Remove(const std::string& path)
{
    const std::wstring name = Wide(path);
    Patiently([&] { return ::DeleteFileW(name.c_str()) != FALSE; });
}

LockResult platform::TryLock(FileHandle file, bool exclusive)
{
    // The whole of the file, and beyond its end: the lock file stays empty.
    OVERLAPPED from {};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (::LockFileEx(Handle(file), flags, 0, MAXDWORD, MAXDWORD, &from))
        return LockResult::Taken;
    const DWORD code = ::GetLastError();
    return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? LockResult::Busy : LockResult::Failed;
}

void platform::Unlock(FileHandle file)
{
    OVERLAPPED from {};
    ::UnlockFileEx(Handle(file), 0, MAXDWORD, MAXDWORD, &from);
}

std::vector<std::string> platform::ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry {};
    const HANDLE search = ::FindFirstFileW(Wide(folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = win32::Utf8(entry.cFileName, std::wcslen(entry.cFileName));
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return names;
}

bool platform::Identify(FileHandle file, FileIdentity& identity, int& code)
{
    const HANDLE handle = Handle(file);
    identity = FileIdentity {};
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return true; // a device or a pipe
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handle, &info)) {
        code = win32::SystemCode(::GetLastError());
        return false;
    }
    identity.kind
        = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
    if (identity.kind == FileKind::Regular)
        identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // 100-nanosecond steps since 1601.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32)
        | info.ftLastWriteTime.dwLowDateTime;
    identity.modifiedSeconds = static_cast<std::int64_t>(ticks / 10000000);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(ticks % 10000000) * 100;
    identity.device = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    FILE_STANDARD_INFO standard {};
    identity.deletePending
        = ::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)
        && standard.DeletePending;
    return true;
}

bool platform::IdentifyPath(const std::string& path, FileIdentity& identity, int& code)
{
    // Opening for its attributes only is never refused by another program's
    // sharing mode; links are followed.
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        code = win32::SystemCode(::GetLastError());
        return false;
    }
    const bool identified = Identify(Held(handle), identity, code);
    ::CloseHandle(handle);
    return identified;
}

bool platform::IdentifyName(const std::string& path, FileIdentity& identity, int& code)
{
    // The name itself: a symbolic link or a junction is opened, not what it
    // leads to.
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        code = win32::SystemCode(::GetLastError());
        return false;
    }
    bool identified = Identify(Held(handle), identity, code);
    // Other reparse points (a file a cloud service keeps elsewhere, a
    // deduplicated one) are the files they stand for.
    FILE_ATTRIBUTE_TAG_INFO tag {};
    if (identified && ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)
        && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
        && (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT)) {
        identity.kind = FileKind::Other;
        identity.size = 0;
    }
    ::CloseHandle(handle);
    return identified;
}

void platform::SyncFolder(const std::string& folder)
{
    // Renames are made with MOVEFILE_WRITE_THROUGH; a new link (LinkAs) is
    // not, and a folder opened for writing can be flushed where the file
    // system allows it.
    const HANDLE handle = ::CreateFileW(Wide(folder).c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    ::FlushFileBuffers(handle);
    ::CloseHandle(handle);
}

void platform::MakeFolder(const std::string& folder)
{
    if (!::CreateDirectoryW(Wide(folder).c_str(), nullptr))
        throw win32::LastFileError();
}

} // namespace tellaro

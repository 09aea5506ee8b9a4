#include "core/TemporaryFile.h"

#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/HeldFile.h"
#include "core/TemporaryFileNames.h"
#include "core/Win32Files.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <windows.h>

namespace tellaro {

using win32::Wide;

namespace {

HANDLE Handle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

void WriteAll(HANDLE handle, const char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, data, chunk, &written, nullptr))
            throw win32::LastFileError();
        if (written == 0)
            throw win32::FileErrorFromCode(ERROR_DISK_FULL);
        data += written;
        size -= written;
    }
}

bool NameTaken(DWORD code)
{
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

// Attributes a new file takes over from the one it replaces; read-only is
// not among them (such a file is not replaced), nor what only the system sets.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
    | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

} // namespace

TemporaryFile TemporaryFile::CreateBeside(const std::string& linkOrTarget)
{
    if (NameOf(linkOrTarget).empty())
        throw win32::CannotCreate(linkOrTarget, ERROR_FILE_NOT_FOUND);
    // A link stays a link: its target is replaced.
    std::string target;
    try {
        target = FinalPath(linkOrTarget);
    } catch (const FileError&) {
        throw win32::CannotCreate(linkOrTarget, win32::InvalidName);
    }
    if (target != linkOrTarget && !PathExists(target))
        throw FileError(ERROR_FILE_NOT_FOUND,
            "Cannot create file " + linkOrTarget + ": it is a link to " + target + ", which does not exist");

    // The new file keeps the attributes of the one it replaces.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (const auto existing = win32::Look(target)) {
        if (existing->IsFolder())
            throw win32::CannotCreate(linkOrTarget, win32::InvalidName);
        // A device or pipe of that name (NUL, COM1) is never replaced by a file.
        if (win32::IsDevice(target))
            throw win32::CannotCreate(linkOrTarget, win32::InvalidName);
        if (!IsWritable(target))
            throw win32::CannotCreate(linkOrTarget, ERROR_ACCESS_DENIED);
        if (existing->attributes & KeptAttributes)
            attributes = existing->attributes & KeptAttributes;
    }

    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = TemporaryNameFor(target);
        // CREATE_NEW: never opens an existing name, a planted link included.
        // Others may read it, and rename or delete it (FILE_SHARE_DELETE), while it is written.
        const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            if (NameTaken(code))
                continue;
            throw win32::CannotCreate(linkOrTarget, code);
        }
        return TemporaryFile(target, std::move(path), reinterpret_cast<std::intptr_t>(handle));
    }
    throw win32::CannotCreate(linkOrTarget, ERROR_FILE_EXISTS);
}

TemporaryFile TemporaryFile::LinkTo(const std::string& linkOrFile)
{
    const std::string existing = FinalPath(linkOrFile);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = TemporaryNameFor(existing);
        if (::CreateHardLinkW(Wide(path).c_str(), Wide(existing).c_str(), nullptr))
            return TemporaryFile(existing, std::move(path), -1);
        const DWORD code = ::GetLastError();
        if (!NameTaken(code))
            throw win32::FileErrorFromCode(code);
    }
    throw win32::FileErrorFromCode(ERROR_FILE_EXISTS);
}

TemporaryFile::~TemporaryFile()
{
    Discard();
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : m_target(std::move(other.m_target))
    , m_path(std::exchange(other.m_path, {}))
    , m_handle(std::exchange(other.m_handle, -1))
{ }

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept
{
    if (this != &other) {
        Discard();
        m_target = std::move(other.m_target);
        m_path = std::exchange(other.m_path, {});
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

void TemporaryFile::Write(std::string_view bytes)
{
    if (m_handle == -1)
        throw win32::FileErrorFromCode(ERROR_INVALID_HANDLE);
    WriteAll(Handle(m_handle), bytes.data(), bytes.size());
}

bool TemporaryFile::CopyFrom(const HeldFile& from)
{
    if (m_handle == -1)
        throw win32::FileErrorFromCode(ERROR_INVALID_HANDLE);
    if (!from.IsOpen() || !from.IsRegular())
        return false;
    const HANDLE in = Handle(from.NativeHandle());
    const std::uint64_t size = from.Size();
    constexpr std::size_t BufferSize = 256 * 1024;
    const std::unique_ptr<char[]> buffer(new char[BufferSize]);
    std::uint64_t copied = 0;
    while (copied < size) {
        OVERLAPPED at {};
        at.Offset = static_cast<DWORD>(copied);
        at.OffsetHigh = static_cast<DWORD>(copied >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(BufferSize, size - copied));
        DWORD read = 0;
        if (!::ReadFile(in, buffer.get(), want, &read, &at)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_HANDLE_EOF)
                return false;
            throw win32::FileErrorFromCode(code);
        }
        if (read == 0)
            return false;
        WriteAll(Handle(m_handle), buffer.get(), read);
        copied += read;
    }
    return true;
}

void TemporaryFile::Flush()
{
    if (m_handle == -1)
        return;
    if (!::FlushFileBuffers(Handle(m_handle)))
        throw win32::LastFileError();
    const HANDLE handle = Handle(std::exchange(m_handle, -1));
    if (!::CloseHandle(handle))
        throw win32::LastFileError();
}

void TemporaryFile::ReplaceTarget()
{
    RenameTo(m_target);
}

void TemporaryFile::RenameTo(const std::string& name)
{
    Flush();
    const std::wstring from = Wide(m_path);
    const std::wstring to = Wide(name);
    // One step, on disk before it returns.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = ::GetLastError();
        // A file that is open cannot be renamed over, even where its holder
        // shares deletion, as Tellaro does with the files it holds
        // (HeldFile): ReplaceFileW moves it aside first, to a name no clean-up
        // removes (a crash half-way must not lose it), then puts the new one
        // in its place. Failing, both keep their names; a replaced file it
        // left under the aside name is put back.
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || !PathExists(name))
            throw win32::FileErrorFromCode(code);
        const std::wstring aside = Wide(TemporaryNameFor(name + ".replaced"));
        if (!::ReplaceFileW(to.c_str(), from.c_str(), aside.c_str(),
                REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
            const DWORD failure = ::GetLastError();
            if (failure == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
                ::MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
            throw win32::FileErrorFromCode(failure == ERROR_UNABLE_TO_REMOVE_REPLACED ? code : failure);
        }
        // Gone once its last holder closes it.
        ::DeleteFileW(aside.c_str());
    }
    m_path.clear();
    SyncFolder(FolderOf(name));
}

bool TemporaryFile::LinkAs(const std::string& name)
{
    Flush();
    if (::CreateHardLinkW(Wide(name).c_str(), Wide(m_path).c_str(), nullptr)) {
        SyncFolder(FolderOf(name));
        return true;
    }
    const DWORD code = ::GetLastError();
    if (NameTaken(code))
        return false;
    throw win32::FileErrorFromCode(code);
}

void TemporaryFile::Close() noexcept
{
    if (m_handle != -1)
        ::CloseHandle(Handle(std::exchange(m_handle, -1)));
}

void TemporaryFile::Discard() noexcept
{
    Close();
    if (!m_path.empty())
        ::DeleteFileW(Wide(m_path).c_str());
    m_path.clear();
}

void RemoveTemporaryFiles(const std::string& linkOrTarget) noexcept
{
    std::string target;
    try {
        target = FinalPath(linkOrTarget);
    } catch (const FileError&) {
        return;
    }
    const std::string folder = FolderOf(target);
    const std::string targetName = NameOf(target);
    WIN32_FIND_DATAW entry {};
    const HANDLE search = ::FindFirstFileW(Wide(folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = win32::Utf8(entry.cFileName, wcslen(entry.cFileName));
        if (IsTemporaryNameOf(name, targetName))
            ::DeleteFileW(Wide(folder + "\\" + name).c_str());
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
}

} // namespace tellaro

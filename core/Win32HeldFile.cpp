#include "core/HeldFile.h"

#include "core/Errors.h"
#include "core/Win32Files.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include <windows.h>

namespace tellaro {

namespace {

// Small enough to stay in the processor's cache while it is scanned.
constexpr std::size_t BufferSize = 256 * 1024;

HANDLE Handle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

struct Identity
{
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

bool Identify(HANDLE handle, Identity& identity)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handle, &info))
        return false;
    identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // 100-nanosecond steps since 1601.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32)
        | info.ftLastWriteTime.dwLowDateTime;
    identity.modifiedSeconds = static_cast<std::int64_t>(ticks / 10000000);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(ticks % 10000000) * 100;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// One read at an offset (a file on disk: whatever was read before) or, for a
// pipe, of what it holds now (never waiting for more). A device reads as
// empty: reading it could wait for ever.
std::size_t ReadAt(HANDLE handle, bool regular, char* buffer, std::size_t size, std::uint64_t offset)
{
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!regular) {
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
    if (!::ReadFile(handle, buffer, want, &read, regular ? &at : nullptr)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE)
            return 0;
        throw win32::FileErrorFromCode(code);
    }
    return read;
}

} // namespace

HeldFile::~HeldFile()
{
    Close();
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1))
    , m_regular(other.m_regular)
    , m_size(other.m_size)
    , m_modifiedSeconds(other.m_modifiedSeconds)
    , m_modifiedNanoseconds(other.m_modifiedNanoseconds)
    , m_device(other.m_device)
    , m_identity(other.m_identity)
{ }

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, -1);
        m_regular = other.m_regular;
        m_size = other.m_size;
        m_modifiedSeconds = other.m_modifiedSeconds;
        m_modifiedNanoseconds = other.m_modifiedNanoseconds;
        m_device = other.m_device;
        m_identity = other.m_identity;
    }
    return *this;
}

HeldFile HeldFile::Open(const std::string& path, const std::string& label)
{
    const std::string& shown = label.empty() ? path : label;
    // Other programs may still write, rename and delete the file while it is
    // held, as they may on POSIX systems; a folder opens (backup semantics)
    // only to be refused below with the same code as there.
    const HANDLE handle = ::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw win32::CannotOpen(shown, ::GetLastError());
    HeldFile file;
    file.m_handle = reinterpret_cast<std::intptr_t>(handle);
    file.m_regular = ::GetFileType(handle) == FILE_TYPE_DISK;
    if (!file.m_regular)
        return file;
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handle, &info))
        throw win32::CannotOpen(shown, ::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw win32::CannotOpen(shown, win32::InvalidName);
    Identity identity;
    if (!Identify(handle, identity))
        throw win32::CannotOpen(shown, ::GetLastError());
    file.m_size = identity.size;
    file.m_modifiedSeconds = identity.modifiedSeconds;
    file.m_modifiedNanoseconds = identity.modifiedNanoseconds;
    file.m_device = identity.volume;
    file.m_identity = identity.index;
    return file;
}

std::uint64_t HeldFile::Read(const std::function<void(std::string_view)>& piece) const
{
    return ReadWhile([&piece](std::string_view bytes) {
        piece(bytes);
        return true;
    });
}

std::uint64_t HeldFile::ReadWhile(const std::function<bool(std::string_view)>& piece) const
{
    const std::unique_ptr<char[]> buffer(new char[BufferSize]);
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t n = ReadAt(Handle(m_handle), m_regular, buffer.get(), BufferSize, total);
        if (n == 0)
            return total;
        total += n;
        if (!piece(std::string_view(buffer.get(), n)))
            return total;
    }
}

std::string HeldFile::ReadAll() const
{
    return ReadUpTo(std::numeric_limits<std::uint64_t>::max());
}

std::string HeldFile::ReadUpTo(std::uint64_t limit) const
{
    // Sized from the file, so the bytes are not copied again as the string grows.
    std::string bytes(static_cast<std::size_t>(std::min(m_size, limit)), '\0');
    std::size_t size = 0;
    while (size < bytes.size()) {
        const std::size_t n
            = ReadAt(Handle(m_handle), m_regular, bytes.data() + size, bytes.size() - size, size);
        if (n == 0)
            break;
        size += n;
    }
    bytes.resize(size);
    // A pipe, or a file that grew since it was measured.
    char buffer[65536];
    while (bytes.size() < limit) {
        const std::size_t want
            = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit - bytes.size()));
        const std::size_t n = ReadAt(Handle(m_handle), m_regular, buffer, want, bytes.size());
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

bool HeldFile::Unchanged() const
{
    Identity now;
    return m_handle != -1 && m_regular && Identify(Handle(m_handle), now) && now.size == m_size
        && now.modifiedSeconds == m_modifiedSeconds && now.modifiedNanoseconds == m_modifiedNanoseconds;
}

bool HeldFile::IsFileAt(const std::string& path) const
{
    if (m_handle == -1)
        return false;
    // Opening for its attributes only is never refused by another program's
    // sharing mode; links are followed.
    const HANDLE other = ::CreateFileW(win32::Wide(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    Identity there;
    const bool identified = Identify(other, there);
    ::CloseHandle(other);
    if (!identified || there.volume != m_device || there.index != m_identity)
        return false;
    // A file another program deleted while it was held keeps its name until
    // the last handle closes (older Windows, Wine): it is no longer the file
    // of that name.
    FILE_STANDARD_INFO standard {};
    return ::GetFileInformationByHandleEx(Handle(m_handle), FileStandardInfo, &standard, sizeof standard)
        && !standard.DeletePending;
}

void HeldFile::Close()
{
    if (m_handle != -1)
        ::CloseHandle(Handle(m_handle));
    m_handle = -1;
    m_regular = false;
    m_size = 0;
}

} // namespace tellaro

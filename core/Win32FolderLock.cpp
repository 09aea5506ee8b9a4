#include "core/FolderLock.h"

#include "core/Errors.h"
#include "core/Win32Files.h"

#include <thread>
#include <utility>

#include <windows.h>

namespace tellaro {

namespace {

constexpr std::chrono::milliseconds RetryInterval { 50 };

HANDLE Handle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// The whole of the file, and beyond its end: the lock file stays empty.
bool LockWhole(HANDLE handle, FolderLock::Mode mode)
{
    OVERLAPPED from {};
    const DWORD flags
        = LOCKFILE_FAIL_IMMEDIATELY | (mode == FolderLock::Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return ::LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &from) != FALSE;
}

} // namespace

FolderLock FolderLock::Take(const std::string& lockFile, Mode mode, std::chrono::milliseconds wait)
{
    const std::wstring name = win32::Wide(lockFile);
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    // A lock file someone else made read-only still locks.
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        handle = ::CreateFileW(
            name.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw win32::LastFileError();
    FolderLock lock(reinterpret_cast<std::intptr_t>(handle));
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (LockWhole(handle, mode))
            return lock;
        const DWORD code = ::GetLastError();
        if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(RetryInterval);
    }
    ::CloseHandle(handle);
    lock.m_handle = -1;
    return lock;
}

FolderLock::~FolderLock()
{
    Release();
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1))
{ }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

void FolderLock::Release() noexcept
{
    if (m_handle == -1)
        return;
    const HANDLE handle = Handle(std::exchange(m_handle, -1));
    OVERLAPPED from {};
    ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &from);
    ::CloseHandle(handle);
}

} // namespace tellaro

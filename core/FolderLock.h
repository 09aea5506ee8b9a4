#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tellaro {

// A lock on a lock file, shared by every copy of Tellaro (and every tool)
// that writes the files it guards: writers take it exclusively, readers
// shared. The lock file is created when missing and stays in the folder; the
// lock goes with the object (and with the process, however it ends).
class FolderLock
{
public:
    enum class Mode
    {
        Shared,
        Exclusive
    };

    // How long Take waits for another holder by default.
    static constexpr std::chrono::milliseconds DefaultWait { 10000 };

    // Takes the lock, waiting at most `wait` for other holders. The lock file
    // is made readable by its owner alone, and never opened through a link.
    // Throws FileError when the lock file can be neither opened nor created,
    // and (code 5) when it belongs to another user or is no file. When
    // another holder kept the lock for the whole wait, the lock returned is
    // not held (IsHeld() is false).
    static FolderLock Take(
        const std::string& lockFile, Mode mode, std::chrono::milliseconds wait = DefaultWait);

    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool IsHeld() const { return m_handle != -1; }

private:
    explicit FolderLock(std::intptr_t handle)
        : m_handle(handle)
    { }
    void Release() noexcept;

    std::intptr_t m_handle = -1; // the platform's handle of the open lock file while held
};

} // namespace tellaro

#include "core/FolderLock.h"

#include "core/Errors.h"

#include <cerrno>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellaro {

namespace {

constexpr std::chrono::milliseconds RetryInterval { 50 };

} // namespace

FolderLock FolderLock::Take(const std::string& lockFile, Mode mode, std::chrono::milliseconds wait)
{
    // Never through a link (it could lead anywhere), and readable by its
    // owner alone.
    int fd
        = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    // A lock file someone else made read-only still locks.
    if (fd < 0 && errno != ELOOP)
        fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw FileErrorFromErrno(errno);
    FolderLock lock(fd);
    // Another user's lock file could be held by that user for ever: it is
    // not used.
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        throw FileError(5,
            "The lock file " + lockFile + " belongs to another user or is no file; Tellaro does not use it");
    const int operation = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, operation) == 0)
            return lock;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(RetryInterval);
    }
    ::close(fd);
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
    const int fd = static_cast<int>(std::exchange(m_handle, -1));
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

} // namespace tellaro

#include "core/PlatformFiles.h"

#include "core/Errors.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellaro {

namespace {

// The one place an interrupted call is tried again: `call` returns -1 with
// errno set on failure, as the system's calls do.
template <typename Call> auto Uninterrupted(Call call)
{
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

int Fd(FileHandle handle)
{
    return static_cast<int>(handle);
}

FileIdentity IdentityOf(const struct stat& info)
{
    FileIdentity identity;
    identity.kind = S_ISREG(info.st_mode) ? FileKind::Regular
        : S_ISDIR(info.st_mode)           ? FileKind::Folder
                                          : FileKind::Other;
    if (identity.kind == FileKind::Regular)
        identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modifiedSeconds = info.st_mtim.tv_sec;
    identity.modifiedNanoseconds = info.st_mtim.tv_nsec;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    return identity;
}

// What a stat call that returned `result` found in `info`; false, with the
// code, when it failed.
bool Identified(int result, const struct stat& info, FileIdentity& identity, int& code)
{
    if (result != 0) {
        code = SystemCodeFromErrno(errno);
        return false;
    }
    identity = IdentityOf(info);
    return true;
}

FileHandle Opened(int fd, int& code)
{
    if (fd < 0)
        code = SystemCodeFromErrno(errno);
    return fd;
}

} // namespace

FileHandle platform::Open(const std::string& path, OpenFor how, int& code)
{
    // Never waits for a pipe's writer or a device's carrier line, and never
    // makes a terminal the process's own.
    constexpr int Common = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (how) {
    case OpenFor::Reading:
        return Opened(Uninterrupted([&] { return ::open(path.c_str(), O_RDONLY | Common); }), code);
    case OpenFor::Writing:
    case OpenFor::Appending: {
        const int flags = O_WRONLY | Common | (how == OpenFor::Appending ? O_APPEND : 0);
        return Opened(Uninterrupted([&] { return ::open(path.c_str(), flags); }), code);
    }
    case OpenFor::Locking: {
        // A link, a pipe or a device of that name is never opened: the open
        // itself could lead elsewhere or set a device going.
        struct stat there
        {
        };
        if (::lstat(path.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
            code = SystemCodes::InvalidName;
            return NoFile;
        }
        int fd = Uninterrupted(
            [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | Common, 0600); });
        // A lock file another user made, or made read-only, still locks:
        // flock needs no write access.
        if (fd < 0 && errno != ELOOP)
            fd = Uninterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | Common); });
        return Opened(fd, code);
    }
    }
    code = SystemCodes::InvalidName;
    return NoFile;
}

FileHandle platform::Create(const std::string& path, const std::string& like, int& code)
{
    struct stat model
    {
    };
    const bool keepMode = !like.empty() && ::stat(like.c_str(), &model) == 0;
    // O_EXCL: never opens an existing name, a planted symbolic link included.
    const int fd = Uninterrupted([&] {
        return ::open(
            path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keepMode ? 0600 : 0666);
    });
    if (fd < 0)
        return Opened(fd, code);
    // A new file has the usual permissions under the process's umask; one
    // that replaces another keeps that one's.
    if (keepMode && ::fchmod(fd, model.st_mode & 0777) != 0) {
        code = SystemCodeFromErrno(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return NoFile;
    }
    return fd;
}

std::size_t platform::ReadAt(
    FileHandle handle, bool sequential, char* buffer, std::size_t size, std::uint64_t offset)
{
    const ssize_t n = Uninterrupted([&] {
        return sequential ? ::read(Fd(handle), buffer, size)
                          : ::pread(Fd(handle), buffer, size, static_cast<off_t>(offset));
    });
    if (n < 0)
        throw FileErrorFromErrno(errno);
    return static_cast<std::size_t>(n);
}

void platform::WriteAll(FileHandle handle, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = Uninterrupted([&] { return ::write(Fd(handle), data, size); });
        if (written < 0)
            throw FileErrorFromErrno(errno);
        if (written == 0)
            throw FileErrorFromErrno(ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::optional<std::uint64_t> platform::CopyRange(
    FileHandle from, FileHandle to, std::uint64_t offset, std::uint64_t size)
{
#if defined(__linux__)
    // The kernel copies from page cache to page cache: the bytes never pass
    // through this process.
    loff_t at = static_cast<loff_t>(offset);
    const ssize_t n = Uninterrupted(
        [&] { return ::copy_file_range(Fd(from), &at, Fd(to), nullptr, static_cast<std::size_t>(size), 0); });
    if (n >= 0)
        return static_cast<std::uint64_t>(n);
    // File systems and kernels that cannot copy this way.
    if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)
        return std::nullopt;
    throw FileErrorFromErrno(errno);
#else
    (void)from;
    (void)to;
    (void)offset;
    (void)size;
    return std::nullopt;
#endif
}

void platform::Truncate(FileHandle handle, std::uint64_t size)
{
    if (Uninterrupted([&] { return ::ftruncate(Fd(handle), static_cast<off_t>(size)); }) != 0)
        throw FileErrorFromErrno(errno);
}

void platform::Flush(FileHandle handle)
{
    if (Uninterrupted([&] { return ::fsync(Fd(handle)); }) != 0)
        throw FileErrorFromErrno(errno);
}

int platform::Close(FileHandle handle)
{
    // Not tried again: the descriptor is gone after an interrupted close.
    return ::close(Fd(handle)) == 0 || errno == EINTR ? 0 : SystemCodeFromErrno(errno);
}

void platform::Replace(const std::string& from, const std::string& to)
{
    if (Uninterrupted([&] { return ::rename(from.c_str(), to.c_str()); }) != 0)
        throw FileErrorFromErrno(errno);
}

bool platform::Link(const std::string& existing, const std::string& name)
{
    if (Uninterrupted([&] { return ::link(existing.c_str(), name.c_str()); }) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    throw FileErrorFromErrno(errno);
}

void platform::Remove(const std::string& path)
{
    ::unlink(path.c_str());
}

LockResult platform::TryLock(FileHandle handle, bool exclusive)
{
    if (Uninterrupted([&] { return ::flock(Fd(handle), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB); }) == 0)
        return LockResult::Taken;
    return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
}

void platform::Unlock(FileHandle handle)
{
    ::flock(Fd(handle), LOCK_UN);
}

std::vector<std::string> platform::ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool platform::Identify(FileHandle handle, FileIdentity& identity, int& code)
{
    struct stat info
    {
    };
    return Identified(::fstat(Fd(handle), &info), info, identity, code);
}

bool platform::IdentifyPath(const std::string& path, FileIdentity& identity, int& code)
{
    struct stat info
    {
    };
    return Identified(::stat(path.c_str(), &info), info, identity, code);
}

bool platform::IdentifyName(const std::string& path, FileIdentity& identity, int& code)
{
    struct stat info
    {
    };
    return Identified(::lstat(path.c_str(), &info), info, identity, code);
}

void platform::SyncFolder(const std::string& folder)
{
    const int fd = Uninterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void platform::MakeFolder(const std::string& folder)
{
    // Anyone may enter it as far as the user's umask allows, as mkdir(1) makes it.
    if (::mkdir(folder.c_str(), 0777) != 0)
        throw FileErrorFromErrno(errno);
}

} // namespace tellaro

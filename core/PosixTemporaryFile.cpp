#include "core/TemporaryFile.h"

#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/HeldFile.h"
#include "core/TemporaryFileNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellaro {

namespace {

int Fd(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileErrorFromErrno(errno);
        }
        if (written == 0)
            throw FileErrorFromErrno(ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

TemporaryFile TemporaryFile::CreateBeside(const std::string& linkOrTarget)
{
    if (NameOf(linkOrTarget).empty())
        throw CannotCreateFile(linkOrTarget, ENOENT);
    // A link stays a link: its target is replaced.
    std::string target;
    try {
        target = FinalPath(linkOrTarget);
    } catch (const FileError&) {
        throw CannotCreateFile(linkOrTarget, ELOOP);
    }
    if (target != linkOrTarget && !PathExists(target))
        throw FileError(SystemCodeFromErrno(ENOENT),
            "Cannot create file " + linkOrTarget + ": it is a link to " + target + ", which does not exist");

    // The new file keeps the permission bits of the one it replaces.
    mode_t mode = 0;
    bool keepMode = false;
    struct stat existing
    {
    };
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            throw CannotCreateFile(linkOrTarget, EISDIR);
        // A device, pipe or socket of that name is never replaced by a file
        // (a rename over /dev/null as root would replace the device).
        if (!S_ISREG(existing.st_mode))
            throw CannotCreateFile(linkOrTarget, EINVAL);
        if (!IsWritable(target))
            throw CannotCreateFile(linkOrTarget, EACCES);
        mode = existing.st_mode & 0777;
        keepMode = true;
    }

    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = TemporaryNameFor(target);
        // O_EXCL: never opens an existing name, a planted symbolic link included.
        const int fd = ::open(
            path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keepMode ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR)
                continue;
            throw CannotCreateFile(linkOrTarget, errno);
        }
        TemporaryFile file(target, std::move(path), fd);
        // A new file has the usual permissions under the process's umask.
        if (keepMode && ::fchmod(fd, mode) != 0)
            throw FileErrorFromErrno(errno);
        return file;
    }
    throw CannotCreateFile(linkOrTarget, EEXIST);
}

TemporaryFile TemporaryFile::LinkTo(const std::string& linkOrFile)
{
    const std::string existing = FinalPath(linkOrFile);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = TemporaryNameFor(existing);
        if (::link(existing.c_str(), path.c_str()) == 0)
            return TemporaryFile(existing, std::move(path), -1);
        if (errno != EEXIST && errno != EINTR)
            throw FileErrorFromErrno(errno);
    }
    throw FileErrorFromErrno(EEXIST);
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
        throw FileErrorFromErrno(EBADF);
    WriteAll(Fd(m_handle), bytes.data(), bytes.size());
}

bool TemporaryFile::CopyFrom(const HeldFile& from)
{
    if (m_handle == -1)
        throw FileErrorFromErrno(EBADF);
    if (!from.IsOpen() || !from.IsRegular())
        return false;
    const int in = Fd(from.NativeHandle());
    const int out = Fd(m_handle);
    const std::uint64_t size = from.Size();
    std::uint64_t copied = 0;
#if defined(__linux__)
    // The kernel copies from page cache to page cache: the bytes never pass
    // through this process.
    while (copied < size) {
        loff_t offset = static_cast<loff_t>(copied);
        const ssize_t n = ::copy_file_range(in, &offset, out, nullptr, size - copied, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // File systems and kernels that cannot copy this way: copy
            // through a buffer below.
            if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
                break;
            throw FileErrorFromErrno(errno);
        }
        if (n == 0)
            return false;
        copied += static_cast<std::uint64_t>(n);
    }
    if (copied == size)
        return true;
#endif
    constexpr std::size_t BufferSize = 256 * 1024;
    const std::unique_ptr<char[]> buffer(new char[BufferSize]);
    while (copied < size) {
        const std::uint64_t want = std::min<std::uint64_t>(BufferSize, size - copied);
        const ssize_t n
            = ::pread(in, buffer.get(), static_cast<std::size_t>(want), static_cast<off_t>(copied));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileErrorFromErrno(errno);
        }
        if (n == 0)
            return false;
        WriteAll(out, buffer.get(), static_cast<std::size_t>(n));
        copied += static_cast<std::uint64_t>(n);
    }
    return true;
}

void TemporaryFile::Flush()
{
    if (m_handle == -1)
        return;
    if (::fsync(Fd(m_handle)) != 0)
        throw FileErrorFromErrno(errno);
    const int fd = Fd(std::exchange(m_handle, -1));
    if (::close(fd) != 0)
        throw FileErrorFromErrno(errno);
}

void TemporaryFile::ReplaceTarget()
{
    RenameTo(m_target);
}

void TemporaryFile::RenameTo(const std::string& name)
{
    Flush();
    if (::rename(m_path.c_str(), name.c_str()) != 0)
        throw FileErrorFromErrno(errno);
    m_path.clear();
    SyncFolder(FolderOf(name));
}

bool TemporaryFile::LinkAs(const std::string& name)
{
    Flush();
    if (::link(m_path.c_str(), name.c_str()) == 0) {
        SyncFolder(FolderOf(name));
        return true;
    }
    if (errno == EEXIST)
        return false;
    throw FileErrorFromErrno(errno);
}

void TemporaryFile::Close() noexcept
{
    if (m_handle != -1)
        ::close(Fd(std::exchange(m_handle, -1)));
}

void TemporaryFile::Discard() noexcept
{
    Close();
    if (!m_path.empty())
        ::unlink(m_path.c_str());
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
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (IsTemporaryNameOf(name, targetName))
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

} // namespace tellaro

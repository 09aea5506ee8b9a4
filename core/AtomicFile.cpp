#include "core/AtomicFile.h"

#include "core/Errors.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellaro {

namespace {

// The folder part of a path, "." when there is none.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix()
{
    static thread_local std::mt19937_64 generator { std::random_device {}() };
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 12; ++i)
        suffix += digits[generator() % (sizeof digits - 1)];
    return suffix;
}

// True when an existing file is read-only for us: we may not write it, or it
// has no write permission for anyone (a file the user marked read-only; this
// holds even for root, as a read-only attribute would).
bool IsReadOnly(const std::string& path, const struct stat& info)
{
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

} // namespace

void WriteAllBytes(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileErrorFromErrno(errno);
        }
        if (written == 0)
            throw FileErrorFromErrno(ENOSPC);
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

namespace {

void SyncFolder(const std::string& folder)
{
    // The rename has already put the new content in place; a folder that
    // cannot be flushed (some file systems refuse it) does not undo that, so
    // this step reports nothing.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    WriteFileAtomically(path, [bytes](int fd) { WriteAllBytes(fd, bytes); });
}

void WriteFileAtomically(const std::string& path, const std::function<void(int fd)>& write)
{
    if (NameOf(path).empty())
        throw CannotCreateFile(path, ENOENT);
    const std::string folder = FolderOf(path);

    // The new file keeps the permission bits of the one it replaces.
    mode_t mode = 0;
    bool keepMode = false;
    struct stat existing
    {
    };
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            throw CannotCreateFile(path, EISDIR);
        if (IsReadOnly(path, existing))
            throw CannotCreateFile(path, EACCES);
        mode = existing.st_mode & 0777;
        keepMode = true;
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "/." + NameOf(path) + "." + RandomSuffix() + ".tmp";
        // O_EXCL: never opens an existing name, a planted symbolic link included.
        fd = ::open(
            temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keepMode ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (fd < 0)
        throw CannotCreateFile(path, errno);

    try {
        // A new file has the usual permissions under the process's umask.
        if (keepMode && ::fchmod(fd, mode) != 0)
            throw FileErrorFromErrno(errno);
        write(fd);
        if (::fsync(fd) != 0)
            throw FileErrorFromErrno(errno);
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0)
            throw FileErrorFromErrno(errno);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            throw FileErrorFromErrno(errno);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    SyncFolder(folder);
}

bool CanReplaceFile(const std::string& path)
{
    if (NameOf(path).empty())
        return false;
    const std::string folder = FolderOf(path);
    struct stat folderInfo
    {
    };
    if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return false;
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    struct stat existing
    {
    };
    if (::stat(path.c_str(), &existing) != 0)
        return errno == ENOENT;
    if (S_ISDIR(existing.st_mode))
        return false;
    return !IsReadOnly(path, existing);
}

} // namespace tellaro

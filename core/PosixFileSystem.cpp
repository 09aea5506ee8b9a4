#include "core/FileSystem.h"

#include "core/Errors.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellaro {

bool FileExists(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool PathExists(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0;
}

bool IsWritable(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return false;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string FinalPath(const std::string& path)
{
    // As many links as the system itself follows.
    constexpr int MaxLinks = 40;
    std::string current = path;
    for (int hops = 0; hops <= MaxLinks; ++hops) {
        struct stat info
        {
        };
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256), '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
            if (n < 0)
                return current;
            if (static_cast<std::size_t>(n) < target.size()) {
                target.resize(static_cast<std::size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        current = !target.empty() && target.front() == '/' ? target : FolderOf(current) + "/" + target;
    }
    throw FileErrorFromErrno(ELOOP);
}

bool CanReplaceFile(const std::string& linkOrFile)
{
    if (NameOf(linkOrFile).empty())
        return false;
    std::string path;
    try {
        path = FinalPath(linkOrFile);
    } catch (const FileError&) {
        return false;
    }
    if (path != linkOrFile && !PathExists(path))
        return false; // a dangling link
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
    if (!S_ISREG(existing.st_mode))
        return false;
    return IsWritable(path);
}

namespace {

void WriteInPlace(const std::string& path, std::string_view bytes, bool append)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : 0));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw CannotCreateFile(path, errno);
    try {
        struct stat info
        {
        };
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            throw CannotCreateFile(path, EINVAL);
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(fd, data, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw FileErrorFromErrno(written < 0 ? errno : ENOSPC);
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        if (!append && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
            throw FileErrorFromErrno(errno);
        if (::fsync(fd) != 0)
            throw FileErrorFromErrno(errno);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        throw FileErrorFromErrno(errno);
}

} // namespace

void OverwriteFile(const std::string& path, std::string_view bytes)
{
    WriteInPlace(path, bytes, false);
}

void AppendToFile(const std::string& path, std::string_view bytes)
{
    WriteInPlace(path, bytes, true);
}

bool DeletedFileLeavesItsNameAtOnce()
{
    return true;
}

void SyncFolder(const std::string& folder) noexcept
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void RemoveFile(const std::string& path) noexcept
{
    ::unlink(path.c_str());
}

} // namespace tellaro

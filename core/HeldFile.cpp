#include "core/HeldFile.h"

#include "core/AtomicFile.h"
#include "core/Errors.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellaro {

namespace {

// Small enough to stay in the processor's cache while it is scanned.
constexpr std::size_t BufferSize = 256 * 1024;

} // namespace

HeldFile::~HeldFile()
{
    Close();
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_regular(other.m_regular)
    , m_size(other.m_size)
    , m_modifiedSeconds(other.m_modifiedSeconds)
    , m_modifiedNanoseconds(other.m_modifiedNanoseconds)
{ }

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_regular = other.m_regular;
        m_size = other.m_size;
        m_modifiedSeconds = other.m_modifiedSeconds;
        m_modifiedNanoseconds = other.m_modifiedNanoseconds;
    }
    return *this;
}

HeldFile HeldFile::Open(const std::string& path)
{
    HeldFile file;
    do {
        errno = 0;
        file.m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (file.m_fd < 0 && errno == EINTR);
    if (file.m_fd < 0)
        throw CannotOpenFile(path, errno);
    struct stat info
    {
    };
    if (::fstat(file.m_fd, &info) != 0)
        throw CannotOpenFile(path, errno);
    if (S_ISDIR(info.st_mode))
        throw CannotOpenFile(path, EISDIR);
    file.m_regular = S_ISREG(info.st_mode);
    if (file.m_regular) {
        file.m_size = static_cast<std::uint64_t>(info.st_size);
        file.m_modifiedSeconds = info.st_mtim.tv_sec;
        file.m_modifiedNanoseconds = info.st_mtim.tv_nsec;
    }
    return file;
}

std::uint64_t HeldFile::Read(const std::function<void(std::string_view)>& piece) const
{
    const std::unique_ptr<char[]> buffer(new char[BufferSize]);
    std::uint64_t total = 0;
    for (;;) {
        // A regular file is read from its start whatever was read before; a
        // pipe or a device only once, as it comes.
        const ssize_t n = m_regular ? ::pread(m_fd, buffer.get(), BufferSize, static_cast<off_t>(total))
                                    : ::read(m_fd, buffer.get(), BufferSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileErrorFromErrno(errno);
        }
        if (n == 0)
            return total;
        piece(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
        total += static_cast<std::uint64_t>(n);
    }
}

bool HeldFile::Unchanged() const
{
    struct stat info
    {
    };
    return m_fd >= 0 && m_regular && ::fstat(m_fd, &info) == 0
        && static_cast<std::uint64_t>(info.st_size) == m_size && info.st_mtim.tv_sec == m_modifiedSeconds
        && info.st_mtim.tv_nsec == m_modifiedNanoseconds;
}

bool HeldFile::CopyTo(int to) const
{
    if (m_fd < 0 || !m_regular)
        return false;
    std::uint64_t copied = 0;
#if defined(__linux__)
    // The kernel copies from page cache to page cache: the bytes never pass
    // through this process.
    while (copied < m_size) {
        loff_t from = static_cast<loff_t>(copied);
        const ssize_t n = ::copy_file_range(m_fd, &from, to, nullptr, m_size - copied, 0);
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
    if (copied == m_size)
        return true;
#endif
    const std::unique_ptr<char[]> buffer(new char[BufferSize]);
    while (copied < m_size) {
        const std::uint64_t want = std::min<std::uint64_t>(BufferSize, m_size - copied);
        const ssize_t n
            = ::pread(m_fd, buffer.get(), static_cast<std::size_t>(want), static_cast<off_t>(copied));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileErrorFromErrno(errno);
        }
        if (n == 0)
            return false;
        WriteAllBytes(to, std::string_view(buffer.get(), static_cast<std::size_t>(n)));
        copied += static_cast<std::uint64_t>(n);
    }
    return true;
}

void HeldFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_regular = false;
    m_size = 0;
}

} // namespace tellaro

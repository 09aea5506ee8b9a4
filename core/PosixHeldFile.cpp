#include "core/HeldFile.h"

#include "core/Errors.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tellaro {

namespace {

// Small enough to stay in the processor's cache while it is scanned.
constexpr std::size_t BufferSize = 256 * 1024;

int Fd(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

// One read at an offset (a regular file: whatever was read before) or from
// the current position (a pipe or device: only once, as it comes).
ssize_t ReadAt(int fd, bool regular, char* buffer, std::size_t size, std::uint64_t offset)
{
    for (;;) {
        const ssize_t n
            = regular ? ::pread(fd, buffer, size, static_cast<off_t>(offset)) : ::read(fd, buffer, size);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            throw FileErrorFromErrno(errno);
    }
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
    HeldFile file;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw CannotOpenFile(shown, errno);
    file.m_handle = fd;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        throw CannotOpenFile(shown, errno);
    if (S_ISDIR(info.st_mode))
        throw CannotOpenFile(shown, EISDIR);
    file.m_regular = S_ISREG(info.st_mode);
    file.m_device = static_cast<std::uint64_t>(info.st_dev);
    file.m_identity = static_cast<std::uint64_t>(info.st_ino);
    if (file.m_regular) {
        file.m_size = static_cast<std::uint64_t>(info.st_size);
        file.m_modifiedSeconds = info.st_mtim.tv_sec;
        file.m_modifiedNanoseconds = info.st_mtim.tv_nsec;
    }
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
        const ssize_t n = ReadAt(Fd(m_handle), m_regular, buffer.get(), BufferSize, total);
        if (n == 0)
            return total;
        total += static_cast<std::uint64_t>(n);
        if (!piece(std::string_view(buffer.get(), static_cast<std::size_t>(n))))
            return total;
    }
}

std::string HeldFile::ReadAll() const
{
    return ReadUpTo(std::numeric_limits<std::uint64_t>::max());
}

std::string HeldFile::ReadUpTo(std::uint64_t limit) const
{
    // Sized from the file, so the bytes are neither copied again as the
    // string grows nor faulted in twice.
    std::string bytes(static_cast<std::size_t>(std::min(m_size, limit)), '\0');
    std::size_t size = 0;
    while (size < bytes.size()) {
        const ssize_t n = ReadAt(Fd(m_handle), m_regular, bytes.data() + size, bytes.size() - size, size);
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    bytes.resize(size);
    // A pipe, a device, or a file that grew since it was measured.
    char buffer[65536];
    while (bytes.size() < limit) {
        const std::size_t want
            = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit - bytes.size()));
        const ssize_t n = ReadAt(Fd(m_handle), m_regular, buffer, want, bytes.size());
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

bool HeldFile::Unchanged() const
{
    struct stat info
    {
    };
    return m_handle != -1 && m_regular && ::fstat(Fd(m_handle), &info) == 0
        && static_cast<std::uint64_t>(info.st_size) == m_size && info.st_mtim.tv_sec == m_modifiedSeconds
        && info.st_mtim.tv_nsec == m_modifiedNanoseconds;
}

bool HeldFile::IsFileAt(const std::string& path) const
{
    struct stat info
    {
    };
    return m_handle != -1 && ::stat(path.c_str(), &info) == 0
        && static_cast<std::uint64_t>(info.st_dev) == m_device
        && static_cast<std::uint64_t>(info.st_ino) == m_identity;
}

void HeldFile::Close()
{
    if (m_handle != -1)
        ::close(Fd(m_handle));
    m_handle = -1;
    m_regular = false;
    m_size = 0;
}

} // namespace tellaro

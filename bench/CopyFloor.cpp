// The floor of the long log figure: a copy of the file as cp makes it (the
// kernel copies the bytes when it can, otherwise read and write), then an
// fsync of the copy.
#include "bench/BenchSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tellaro::bench {

namespace {

struct Fd
{
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::size_t CopyAndSync(const std::string& from, const std::string& to)
{
    Fd in { ::open(from.c_str(), O_RDONLY | O_CLOEXEC) };
    if (in.fd < 0)
        throw std::runtime_error("cannot open " + from);
    struct stat info
    {
    };
    ::fstat(in.fd, &info);
    Fd out { ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 0777) };
    if (out.fd < 0)
        throw std::runtime_error("cannot create " + to);
    std::size_t copied = 0;
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t n;
        if (kernelCopy) {
            n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, 1 << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
                && copied == 0) {
                kernelCopy = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(128 * 1024);
            n = ::read(in.fd, buffer.data(), buffer.size());
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out.fd, buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w <= 0)
                    throw std::runtime_error("cannot write " + to);
                done += w;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("cannot copy to " + to);
        }
        if (n == 0)
            break;
        copied += static_cast<std::size_t>(n);
    }
    if (::fsync(out.fd) != 0)
        throw std::runtime_error("cannot flush " + to);
    return copied;
}

} // namespace tellaro::bench

#pragma once

// POSIX only (setrlimit and SIGXFSZ). On Windows it declares
// nothing; the tests that need it are skipped there, with the reason.
#ifndef _WIN32

#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <sys/resource.h>

namespace tellaro::test {

// A disk that takes no file beyond `bytes`, for this process, until the
// object goes: the soft file size limit, with SIGXFSZ ignored, so that a
// write beyond it fails with EFBIG, which the program reports as a full disk.
// The limit holds for the whole process: use it in a child (ChildProcess).
// Throws std::runtime_error when the limit cannot be set.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(std::uint64_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            throw std::runtime_error("the file size limit cannot be read");
        rlimit limited = m_old;
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
            throw std::runtime_error("the file size limit cannot be set");
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old {};
};

} // namespace tellaro::test

#endif // _WIN32

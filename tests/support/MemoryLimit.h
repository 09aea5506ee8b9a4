#pragma once

// POSIX only (setrlimit). On Windows it declares nothing; the tests that need
// it are skipped there, with the reason.
#ifndef _WIN32

#include <cstdint>
#include <stdexcept>
#include <sys/resource.h>

namespace tellaro::test {

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space for
// their shadow memory: there a limit on it stops everything, so the tests
// that need one skip.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool MemoryLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool MemoryLimitWorks = false;
#else
inline constexpr bool MemoryLimitWorks = true;
#endif
#else
inline constexpr bool MemoryLimitWorks = true;
#endif

// A process that may map no more than `bytes` of memory in all, until the
// object goes (the address-space limit): an allocation beyond fails with
// std::bad_alloc. The limit holds for the whole process: use it in a child
// (ChildProcess). Throws std::runtime_error when the limit cannot be set.
class MemoryLimit
{
public:
    explicit MemoryLimit(std::uint64_t bytes)
    {
        if (::getrlimit(RLIMIT_AS, &m_old) != 0)
            throw std::runtime_error("the memory limit cannot be read");
        rlimit limited = m_old;
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        if (::setrlimit(RLIMIT_AS, &limited) != 0)
            throw std::runtime_error("the memory limit cannot be set");
    }
    ~MemoryLimit() { ::setrlimit(RLIMIT_AS, &m_old); }
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;

private:
    rlimit m_old {};
};

} // namespace tellaro::test

#endif

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tellaro::logtool {

// An allocator for the tool's few large arrays (a log's table of numbers may
// take a hundred megabytes, reached at random): from 4 MiB on, the memory is
// aligned to 2 MiB and asked for in huge pages, so that filling it costs a
// few dozen page faults instead of tens of thousands, and reaching into it
// misses the processor's page cache far less often. Smaller blocks come
// from operator new as usual.
template <class T> class LargeAllocator
{
public:
    using value_type = T;

    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept { }

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (!IsLarge(bytes))
            return static_cast<T*>(::operator new(bytes));
        void* block = std::aligned_alloc(HugePage, RoundedUp(bytes));
        if (block == nullptr)
            throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        ::madvise(block, RoundedUp(bytes), MADV_HUGEPAGE);
#endif
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t n) noexcept
    {
        if (IsLarge(n * sizeof(T)))
            std::free(block);
        else
            ::operator delete(block);
    }

    template <class U> bool operator==(const LargeAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t HugePage = 2u << 20;
    static bool IsLarge(std::size_t bytes)
    {
        return bytes >= 2 * HugePage;
    }
    static std::size_t RoundedUp(std::size_t bytes)
    {
        return (bytes + HugePage - 1) / HugePage * HugePage;
    }
};

} // namespace tellaro::logtool

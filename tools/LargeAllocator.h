#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace tellaro::logtool {

// An allocator for the tool's few large arrays (a log's table of numbers may
// take a hundred megabytes, reached at random): from 4 MiB on, the memory is
// a fresh mapping of its own, aligned to 2 MiB and asked for in huge pages,
// so that filling it costs a few dozen page faults instead of tens of
// thousands, and reaching into it misses the processor's page cache far less
// often. Such memory comes zeroed from the system and only the pages used are
// ever cleared (ComesZeroed). Smaller blocks come from operator new as usual.
template <class T> class LargeAllocator
{
public:
    using value_type = T;

    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept { }

    T* allocate(std::size_t n)
    {
        if (n > SIZE_MAX / sizeof(T) - HugePage)
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (!IsLarge(bytes))
            return static_cast<T*>(::operator new(bytes));
        // A huge page must start on a 2 MiB boundary: one more huge page is
        // asked for, and what lies before and after the aligned block given
        // back.
        const std::size_t size = RoundedUp(bytes);
        void* mapped
            = ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + HugePage - 1) & ~(std::uintptr_t(HugePage) - 1);
        if (aligned > start)
            ::munmap(mapped, aligned - start);
        if (start + HugePage > aligned)
            ::munmap(reinterpret_cast<void*>(aligned + size), start + HugePage - aligned);
#if defined(MADV_HUGEPAGE)
        ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<T*>(aligned);
    }

    void deallocate(T* block, std::size_t n) noexcept
    {
        if (IsLarge(n * sizeof(T)))
            ::munmap(block, RoundedUp(n * sizeof(T)));
        else
            ::operator delete(block);
    }

    // True when a block of `n` elements comes zeroed from allocate.
    static bool ComesZeroed(std::size_t n)
    {
        return IsLarge(n * sizeof(T));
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

// A fixed number of elements of a trivial type, all zero at the start, from
// LargeAllocator: a large table is never written over with zeros by the
// tool, and the pages it never reaches are never cleared at all.
template <class T> class ZeroedArray
{
public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t size)
        : m_data(LargeAllocator<T>().allocate(size))
        , m_size(size)
    {
        if (!LargeAllocator<T>::ComesZeroed(size))
            std::memset(static_cast<void*>(m_data), 0, size * sizeof(T));
    }
    ~ZeroedArray()
    {
        if (m_data != nullptr)
            LargeAllocator<T>().deallocate(m_data, m_size);
    }
    ZeroedArray(ZeroedArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
    { }
    ZeroedArray& operator=(ZeroedArray&& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        return *this;
    }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;

    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    std::size_t size() const { return m_size; }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace tellaro::logtool

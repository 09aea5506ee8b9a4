#pragma once

#include "tools/LargeAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tellaro::logtool {

// The totals of every number of a log, found by the number's bytes. A log
// may hold a million numbers: their totals are small and kept in one array,
// found through an open addressing table of 4-byte slots, rather than a node
// and two strings per number. Several threads may count calls at once
// (CountShared); one alone may also let the table grow (InOrder).
class NumberTable
{
public:
    // 24 bytes: a million numbers fill 24 MB, every page of it new memory
    // (which on a virtual machine was most of the summary's time). The
    // latest call's line tells both the number, which begins it, and the
    // name, after the number's comma: one place in the log for both.
    struct Totals
    {
        std::uint32_t latestAt = 0; // where the latest call's line (and number) begins
        std::uint32_t nameSize = 0; // of the latest call's name
        std::int64_t cost = 0;
        std::uint32_t calls = 0; // CountShared: its top bit locks the totals
        std::int32_t latestDay = 0; // year * 10000 + month * 100 + day
    };
    // More calls of one number than a count holds (with its lock bit).
    static constexpr std::uint32_t MostCalls = 0x7FFFFFFF;

    // Room for `numbers` numbers of `log` (4 GiB at most) before the table
    // is full.
    NumberTable(std::string_view log, std::size_t numbers);

    static std::uint64_t Hash(std::string_view number);
    // Asks for the slot of a hash, which is most likely not in the
    // processor's cache.
    void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)], 1); }

    // Indices of new totals one thread may fill, taken a few at a time.
    struct Room
    {
        std::size_t next = 0;
        std::size_t end = 0;
    };

    // A call of `number` (a view into the log, of hash `hash`) on `day`
    // counted: its cost added, the name of the latest call kept (of two on
    // the same day, the one later in the log, whichever thread counts
    // first). The cost is added without a check: the caller knows the sums
    // cannot overflow. Any thread, at the same time as others. Full, and
    // nothing counted, when the table is full.
    enum class Counted
    {
        Again, // the number had totals
        New,
        Full,
    };
    Counted CountShared(std::string_view number, std::uint64_t hash, std::int32_t day, std::string_view name,
        std::int64_t cost, Room& room);

    // The totals of `number` for one thread alone, added when new: the table
    // grows when full. Throws tellaro::Error when it would hold more numbers
    // than it can count.
    Totals& InOrder(std::string_view number, std::uint64_t hash);

    // Every slot of totals taken so far, in no particular order; those of
    // Room handed out but never taken have no calls. For a thread alone.
    const Totals* begin() const { return &m_totals[0]; }
    const Totals* end() const
    {
        return &m_totals[0] + std::min(m_taken.load(std::memory_order_relaxed), m_totals.size());
    }

    // The number and the latest name of totals.
    std::string_view Number(const Totals& totals) const;
    std::string_view Name(const Totals& totals) const;
    std::uint32_t PlaceOf(std::string_view text) const
    {
        return static_cast<std::uint32_t>(text.data() - m_log.data());
    }

private:
    // CountShared's call added to totals that other threads may count into.
    void AddShared(
        Totals& totals, std::int32_t day, std::uint32_t at, std::uint32_t nameSize, std::int64_t cost);
    // Whether the number whose line begins at `at` is `number`: a number
    // holds no comma and ends at its line's first.
    bool IsNumberAt(std::uint32_t at, std::string_view number) const
    {
        return number.size() < m_log.size() - at && m_log[at + number.size()] == ','
            && m_log.compare(at, number.size(), number) == 0;
    }
    // The slots (and the totals) twice as many, every number in its place.
    void Grow();

    std::string_view m_log;
    ZeroedArray<Totals> m_totals;
    std::atomic<std::size_t> m_taken { 0 }; // totals handed out
    // A slot holds the number's index in m_totals plus 1 in its lower
    // m_indexBits bits and the top bits of its hash in the others (11 of
    // them with room for a million numbers), so that a slot of another
    // number seldom leads to its totals; 0 is free. 4 bytes, as they are
    // new memory too. At most seven in ten taken, so that searches stay
    // short.
    ZeroedArray<std::uint32_t> m_slots;
    unsigned m_indexBits = 0;
    std::uint32_t Tag(std::uint64_t hash) const
    {
        return m_indexBits >= 32 ? 0 : static_cast<std::uint32_t>(hash >> (32 + m_indexBits)) << m_indexBits;
    }
    std::uint32_t TagOf(std::uint32_t slot) const
    {
        return m_indexBits >= 32 ? 0 : slot >> m_indexBits << m_indexBits;
    }
    std::size_t IndexOf(std::uint32_t slot) const
    {
        return (slot & ((std::uint64_t(1) << m_indexBits) - 1)) - 1;
    }
    std::uint32_t SlotOf(std::uint64_t hash, std::size_t index) const
    {
        return Tag(hash) | static_cast<std::uint32_t>(index + 1);
    }
};

} // namespace tellaro::logtool

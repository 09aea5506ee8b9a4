#include "tools/NumberTable.h"

#include "core/Errors.h"

#include <bit>
#include <cstring>
#include <thread>
#include <utility>

namespace tellaro::logtool {

namespace {

// New totals are handed to a thread this many at a time, so that the
// threads do not meet at one counter for every new number.
constexpr std::size_t RoomSize = 256;
constexpr std::uint32_t Locked = 0x80000000u;

std::size_t SlotsFor(std::size_t numbers)
{
    std::size_t slots = 1024;
    while (slots / 10 * 7 < numbers)
        slots *= 2;
    return slots;
}

} // namespace

NumberTable::NumberTable(std::string_view log, std::size_t numbers)
    : m_log(log)
    , m_totals(numbers + 1)
    , m_slots(SlotsFor(numbers + 1))
    , m_indexBits(static_cast<unsigned>(std::bit_width(m_totals.size())))
{
    if (m_totals.size() >= 0xFFFFFFFFu)
        throw Error("The log holds more numbers than this tool can count");
}

std::uint64_t NumberTable::Hash(std::string_view number)
{
    // A number is a dozen or so bytes: taken eight at a time, each part
    // multiplied in, then mixed so that the upper half (the slot's tag) and
    // the lower (its place) both depend on every byte.
    std::uint64_t hash = number.size() * 0x9E3779B97F4A7C15ull;
    const auto mixIn = [&hash](std::uint64_t part) {
        hash = (hash ^ part) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 29;
    };
    std::uint64_t part = 0;
    if (number.size() < 8) {
        for (const char c : number)
            part = part << 8 | static_cast<unsigned char>(c);
        mixIn(part);
    } else {
        // The last part overlaps the one before it rather than being read
        // a byte at a time.
        std::size_t at = 0;
        for (; at + 8 < number.size(); at += 8) {
            std::memcpy(&part, number.data() + at, 8);
            mixIn(part);
        }
        std::memcpy(&part, number.data() + number.size() - 8, 8);
        mixIn(part);
    }
    hash ^= hash >> 32;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 29;
    return hash;
}

NumberTable::Counted NumberTable::CountShared(std::string_view number, std::uint64_t hash, std::int32_t day,
    std::string_view name, std::int64_t cost, Room& room)
{
    const std::uint32_t at = PlaceOf(number);
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    const std::uint32_t tag = Tag(hash);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        if (room.next == room.end) {
            const std::size_t start = m_taken.fetch_add(RoomSize, std::memory_order_relaxed);
            if (start >= m_totals.size())
                return Counted::Full;
            room = { start, std::min(start + RoomSize, m_totals.size()) };
        }
        // New totals are written whole before the slot leads to them: no
        // other thread can reach them sooner, so they need no lock.
        Totals& totals = m_totals[room.next];
        totals = { at, nameSize, cost, 1, day };
        const std::uint32_t mine = SlotOf(hash, room.next);
        // The slot is taken when free, and read when not, by one write: a
        // page of slots that were only read first would be mapped to the
        // system's page of zeros, then copied at its first write, with
        // every other processor of the process told to forget the old one.
        std::atomic_ref<std::uint32_t> entry(m_slots[slot]);
        std::uint32_t value = 0;
        if (entry.compare_exchange_strong(value, mine, std::memory_order_acq_rel)) {
            ++room.next;
            return Counted::New;
        }
        // Not taken: totals without calls, which no one counts.
        totals.calls = 0;
        if (TagOf(value) == tag) {
            // Any line of the number tells it, the one being written by
            // another thread as well as the one before.
            Totals& found = m_totals[IndexOf(value)];
            if (IsNumberAt(
                    std::atomic_ref<std::uint32_t>(found.latestAt).load(std::memory_order_relaxed), number)) {
                AddShared(found, day, at, nameSize, cost);
                return Counted::Again;
            }
        }
    }
}

void NumberTable::AddShared(
    Totals& totals, std::int32_t day, std::uint32_t at, std::uint32_t nameSize, std::int64_t cost)
{
    // The totals are locked through their count's top bit: nearly every
    // number is counted by one thread alone, so the lock is all but never
    // waited for.
    std::atomic_ref<std::uint32_t> calls(totals.calls);
    std::uint32_t count = calls.load(std::memory_order_relaxed);
    for (;;) {
        if ((count & Locked) != 0) {
            std::this_thread::yield();
            count = calls.load(std::memory_order_relaxed);
        } else if (calls.compare_exchange_weak(
                       count, count | Locked, std::memory_order_acquire, std::memory_order_relaxed)) {
            break;
        }
    }
    if (day > totals.latestDay || (day == totals.latestDay && at > totals.latestAt)) {
        std::atomic_ref<std::uint32_t>(totals.latestAt).store(at, std::memory_order_relaxed);
        totals.nameSize = nameSize;
        totals.latestDay = day;
    }
    totals.cost = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(totals.cost) + static_cast<std::uint64_t>(cost));
    calls.store(count + 1, std::memory_order_release);
}

std::string_view NumberTable::Number(const Totals& totals) const
{
    const std::string_view rest = m_log.substr(totals.latestAt);
    return rest.substr(0, rest.find(','));
}

std::string_view NumberTable::Name(const Totals& totals) const
{
    return m_log.substr(totals.latestAt + Number(totals).size() + 1, totals.nameSize);
}

NumberTable::Totals& NumberTable::InOrder(std::string_view number, std::uint64_t hash)
{
    const std::uint32_t tag = Tag(hash);
    std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_slots[slot];
        if (entry == 0)
            break;
        if (TagOf(entry) == tag) {
            Totals& found = m_totals[IndexOf(entry)];
            if (IsNumberAt(found.latestAt, number))
                return found;
        }
    }
    const std::size_t taken = m_taken.load(std::memory_order_relaxed);
    if (taken >= 0xFFFFFFFEu)
        throw Error("The log holds more numbers than this tool can count");
    if (taken + 1 > m_totals.size() || (taken + 1) * 10 > m_slots.size() * 7) {
        Grow();
        mask = m_slots.size() - 1;
        slot = hash & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
    }
    Totals& added = m_totals[taken];
    added.latestAt = PlaceOf(number);
    m_taken.store(taken + 1, std::memory_order_relaxed);
    m_slots[slot] = SlotOf(hash, taken);
    return added;
}

void NumberTable::Grow()
{
    const std::size_t taken = m_taken.load(std::memory_order_relaxed);
    ZeroedArray<Totals> totals(std::max(2 * m_totals.size(), taken + 1));
    std::memcpy(static_cast<void*>(&totals[0]), &m_totals[0], taken * sizeof(Totals));
    m_totals = std::move(totals);
    if (m_totals.size() >= 0xFFFFFFFFu)
        throw Error("The log holds more numbers than this tool can count");
    // More totals may take more bits of a slot for their index.
    const ZeroedArray<std::uint32_t> old = std::exchange(
        m_slots, ZeroedArray<std::uint32_t>(std::max(2 * m_slots.size(), SlotsFor(m_totals.size()))));
    const unsigned oldIndexBits
        = std::exchange(m_indexBits, static_cast<unsigned>(std::bit_width(m_totals.size())));
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i] == 0)
            continue;
        const std::size_t index = (old[i] & ((std::uint64_t(1) << oldIndexBits) - 1)) - 1;
        const std::uint64_t hash = Hash(Number(m_totals[index]));
        std::size_t s = hash & mask;
        while (m_slots[s] != 0)
            s = (s + 1) & mask;
        m_slots[s] = SlotOf(hash, index);
    }
}

} // namespace tellaro::logtool

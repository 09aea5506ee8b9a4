/*
 * Finds or creates a number's totals through a hash table with linear probing that points into one
 * array. The table is rebuilt larger before it gets more than half full, so a probe meets either
 * the number or an empty slot.
 */
#include "report/NumberTotals.h"

#include "core/Error.h"

#include <functional>

namespace tellaro::report {

// The reference holds until a later call adds a number, which may move the array.
NumberTotals::Number& NumberTotals::Of(std::string_view number)
{
    // Also makes the first table, as the mask below needs a size above 0. With 1024 slots, the
    // 513th number brings 2048.
    if (2 * (m_numbers.size() + 1) > m_slots.size())
        Grow(m_numbers.size() + 1);
    const std::size_t hash = std::hash<std::string_view> {}(number);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t at = m_slots[slot];
        if (at == 0) {
            if (m_numbers.size() >= UINT32_MAX)
                throw Error("The log holds more numbers than this tool can count");
            m_numbers.push_back({ std::string(number), {}, 0, 0, 0, 0, hash });
            m_slots[slot] = static_cast<std::uint32_t>(m_numbers.size());
            return m_numbers.back();
        }
        // Slots store the place plus 1, since 0 means empty.
        Number& found = m_numbers[at - 1];
        if (found.hash == hash && found.number == number)
            return found;
    }
}

void NumberTotals::Grow(std::size_t count)
{
    std::size_t size = 1024;
    while (size < 2 * count)
        size *= 2;
    m_slots.assign(size, 0);
    const std::size_t mask = size - 1;
    // The stored hashes spare hashing the texts again, and the numbers are known to differ, so the
    // first free slot will do.
    for (std::size_t i = 0; i < m_numbers.size(); ++i) {
        std::size_t slot = m_numbers[i].hash & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

} // namespace tellaro::report

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro::report {

// The calls of each number of a log: kept in one array in the order the
// numbers first came, and found by their text through a table of slots
// (open addressing, each slot the place of a number in the array). A log of
// a million numbers, each called once, then costs two arrays rather than a
// million allocations, and going through the numbers reads the array in
// order.
class NumberTotals
{
public:
    struct Number
    {
        std::string number;
        std::string name; // of its latest call
        std::uint64_t calls = 0;
        std::int64_t cost = 0;
        std::int64_t seconds = 0;
        std::int64_t latest = 0; // the latest call's moment, as the summary orders them
        std::size_t hash = 0;
    };

    // Room for `count` numbers at once: memory the system gives only as it
    // is used, so room that stays unused costs nothing, and the array is not
    // copied as it grows.
    void Reserve(std::size_t count) { m_numbers.reserve(count); }

    // The number's totals; new ones (no calls yet) when it has none.
    Number& Of(std::string_view number);

    // Every number, in the order they first came.
    const std::vector<Number>& All() const { return m_numbers; }

private:
    // The slots for `count` numbers: at least twice as many, a power of two.
    void Grow(std::size_t count);

    std::vector<Number> m_numbers;
    std::vector<std::uint32_t> m_slots; // 0 empty, else the number's place + 1
};

} // namespace tellaro::report

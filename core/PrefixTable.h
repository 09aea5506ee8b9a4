#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// The prefixes of a tariff's zones: which zone the longest prefix a number
// starts with belongs to. A number equal to a whole prefix matches it.
//
// The prefixes are added one after another, then sealed into one open hash
// table of the size they need: a deck of 100,000 prefixes lies in one buffer
// and one table, with no allocation each. A lookup hashes the number's
// beginnings in one pass and probes one slot per length, from the longest
// prefix down, whatever the number of prefixes.
class PrefixTable
{
public:
    struct Match
    {
        std::uint32_t zone = 0;
        std::size_t length = 0; // of the prefix matched
    };

    // Room for `count` prefixes of `bytes` bytes in all.
    void Reserve(std::size_t count, std::size_t bytes)
    {
        m_entries.reserve(count);
        m_text.reserve(bytes);
    }

    // Adds a prefix (1 to 255 bytes) of a zone, listed on `line`.
    void Add(std::string_view prefix, std::uint32_t zone, int line);

    // Makes the table of the prefixes added. Each prefix added again after
    // its first line is left out and handed to `twice` with the line it was
    // added on and its first line, in the order they were added.
    void Seal(const std::function<void(std::string_view prefix, int line, int firstLine)>& twice);

    // The zone of the longest prefix `number` starts with, or none (always
    // none before Seal).
    std::optional<Match> Longest(std::string_view number) const;

    std::size_t Size() const { return m_slots.empty() ? 0 : m_entries.size(); }

private:
    struct Entry
    {
        std::uint32_t offset; // of its text in m_text
        std::uint32_t zone;
        std::uint32_t length;
        int line;
    };
    // An open table's slot: the entry's high hash bits and its index + 1 (0:
    // an empty slot), 8 bytes.
    struct Slot
    {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;
    };
    std::string_view TextOf(const Entry& entry) const
    {
        return std::string_view(m_text).substr(entry.offset, entry.length);
    }

    std::string m_text; // every prefix added, one after another
    std::vector<Entry> m_entries; // in the order added; only the first of a text once sealed
    std::vector<Slot> m_slots; // a power of two, at most half full
    std::size_t m_longest = 0;
};

} // namespace tellaro

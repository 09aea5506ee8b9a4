#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tellaro {

// The prefixes of a tariff's zones: which zone the longest prefix a number
// starts with belongs to. A number equal to a whole prefix matches it. A
// lookup costs one hash per length from the longest prefix down, whatever the
// number of prefixes.
class PrefixTable
{
public:
    struct Match
    {
        std::uint32_t zone = 0;
        std::size_t length = 0; // of the prefix matched
    };

    // Adds a prefix of a zone, listed on `line`. A prefix that is there
    // already is not added: false, with the line it was listed on.
    bool Add(std::string_view prefix, std::uint32_t zone, int line, int* firstLine = nullptr);

    // The zone of the longest prefix `number` starts with, or none.
    std::optional<Match> Longest(std::string_view number) const;

    std::size_t Size() const { return m_prefixes.size(); }
    void Reserve(std::size_t count) { m_prefixes.reserve(count); }

private:
    struct Entry
    {
        std::uint32_t zone;
        int line;
    };
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> m_prefixes;
    std::size_t m_longest = 0;
};

} // namespace tellaro

#include "core/PrefixTable.h"

#include <algorithm>

namespace tellaro {

namespace {

// FNV-1a, byte by byte: the hash of a text's next beginning follows from the
// one before, so that every beginning of a number is hashed in one pass.
constexpr std::uint64_t HashStart = 14695981039346656037ull;

constexpr std::uint64_t HashStep(std::uint64_t hash, char c)
{
    return (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
}

// Spreads every bit of a hash over all the others (MurmurHash3's finaliser):
// the slot is taken from its low bits, which FNV's last bytes barely touch.
constexpr std::uint64_t Mixed(std::uint64_t hash)
{
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    return hash;
}

constexpr std::size_t LongestKey = 255;

} // namespace

void PrefixTable::Add(std::string_view prefix, std::uint32_t zone, int line)
{
    if (prefix.empty() || prefix.size() > LongestKey)
        return;
    m_entries.push_back(
        { static_cast<std::uint32_t>(m_text.size()), zone, static_cast<std::uint32_t>(prefix.size()), line });
    m_text += prefix;
}

void PrefixTable::Seal(const std::function<void(std::string_view prefix, int line, int firstLine)>& twice)
{
    std::size_t size = 64;
    while (size < m_entries.size() * 2)
        size *= 2;
    m_slots.assign(size, Slot {});
    const std::size_t mask = size - 1;
    // The hashes first, in one pass; then each slot is asked for well
    // before it is used, so that the table's memory arrives while the
    // entries before it are placed.
    std::vector<std::uint64_t> hashes(m_entries.size());
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
        std::uint64_t hash = HashStart;
        for (const char c : TextOf(m_entries[e]))
            hash = HashStep(hash, c);
        hashes[e] = Mixed(hash);
    }
    constexpr std::size_t Ahead = 16;
    // The first entry of each text moves down over those left out before it.
    std::size_t kept = 0;
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
        if (e + Ahead < hashes.size())
            __builtin_prefetch(&m_slots[static_cast<std::size_t>(hashes[e + Ahead]) & mask], 1);
        const Entry entry = m_entries[e];
        const std::string_view prefix = TextOf(entry);
        const std::uint64_t hash = hashes[e];
        const auto high = static_cast<std::uint32_t>(hash >> 32);
        std::size_t at = static_cast<std::size_t>(hash) & mask;
        while (m_slots[at].entry != 0
            && (m_slots[at].hash != high || TextOf(m_entries[m_slots[at].entry - 1]) != prefix))
            at = (at + 1) & mask;
        if (m_slots[at].entry != 0) {
            twice(prefix, entry.line, m_entries[m_slots[at].entry - 1].line);
            continue;
        }
        m_entries[kept++] = entry;
        m_slots[at] = { high, static_cast<std::uint32_t>(kept) };
        m_longest = std::max<std::size_t>(m_longest, entry.length);
    }
    m_entries.resize(kept);
}

std::optional<PrefixTable::Match> PrefixTable::Longest(std::string_view number) const
{
    if (m_slots.empty())
        return std::nullopt;
    const std::size_t longest = std::min(m_longest, number.size());
    std::uint64_t hashes[LongestKey + 1];
    std::uint64_t hash = HashStart;
    for (std::size_t length = 1; length <= longest; ++length) {
        hash = HashStep(hash, number[length - 1]);
        hashes[length] = Mixed(hash);
    }
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t length = longest; length > 0; --length) {
        const std::string_view prefix = number.substr(0, length);
        const auto high = static_cast<std::uint32_t>(hashes[length] >> 32);
        for (std::size_t at = static_cast<std::size_t>(hashes[length]) & mask; m_slots[at].entry != 0;
             at = (at + 1) & mask) {
            if (m_slots[at].hash != high)
                continue;
            const Entry& entry = m_entries[m_slots[at].entry - 1];
            if (TextOf(entry) == prefix)
                return Match { entry.zone, length };
        }
    }
    return std::nullopt;
}

} // namespace tellaro

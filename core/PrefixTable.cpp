#include "core/PrefixTable.h"

#include <algorithm>

namespace tellaro {

bool PrefixTable::Add(std::string_view prefix, std::uint32_t zone, int line, int* firstLine)
{
    const auto [at, added] = m_prefixes.try_emplace(std::string(prefix), Entry { zone, line });
    if (!added) {
        if (firstLine != nullptr)
            *firstLine = at->second.line;
        return false;
    }
    m_longest = std::max(m_longest, prefix.size());
    return true;
}

std::optional<PrefixTable::Match> PrefixTable::Longest(std::string_view number) const
{
    for (std::size_t length = std::min(m_longest, number.size()); length > 0; --length) {
        const auto at = m_prefixes.find(number.substr(0, length));
        if (at != m_prefixes.end())
            return Match { at->second.zone, length };
    }
    return std::nullopt;
}

} // namespace tellaro

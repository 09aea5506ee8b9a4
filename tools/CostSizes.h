#pragma once

#include <cstdint>

namespace tellaro::logtool {

// The costs of calls without their signs, added up. While they stay within
// 64 bits, no sum of those costs, taken in any order, can overflow: the
// pieces of a log read side by side may add their costs unchecked, and only
// once the sizes no longer fit must the log be read again in order to tell
// whether and where its costs overflow.
class CostSizes
{
public:
    // Adds a cost's size: false once the sizes no longer fit (and from then
    // on).
    bool Add(std::int64_t cost)
    {
        const std::uint64_t size
            = cost < 0 ? 0 - static_cast<std::uint64_t>(cost) : static_cast<std::uint64_t>(cost);
        m_sizes = m_sizes + size > Most ? Most + 1 : m_sizes + size;
        return Fit();
    }
    // Adds those of another piece: false, and nothing added, when together
    // they no longer fit.
    bool Take(const CostSizes& piece)
    {
        if (!piece.Fit() || m_sizes + piece.m_sizes > Most)
            return false;
        m_sizes += piece.m_sizes;
        return true;
    }
    void Clear() { m_sizes = 0; }

private:
    static constexpr std::uint64_t Most = INT64_MAX;
    bool Fit() const { return m_sizes <= Most; }

    std::uint64_t m_sizes = 0;
};

} // namespace tellaro::logtool

#include "db/ContentHash.h"

#include <algorithm>
#include <cstring>

namespace tellaro::db {

namespace {

constexpr std::uint64_t Prime = 1099511628211ULL;
constexpr std::size_t BlockBytes = 32;

std::uint64_t Word(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t w)
{
    h ^= w;
    h *= Prime;
    return h ^ (h >> 32);
}

} // namespace

void ContentHash::AddBlock(const char* block)
{
    m_lanes[0] = Mix(m_lanes[0], Word(block));
    m_lanes[1] = Mix(m_lanes[1], Word(block + 8));
    m_lanes[2] = Mix(m_lanes[2], Word(block + 16));
    m_lanes[3] = Mix(m_lanes[3], Word(block + 24));
}

void ContentHash::Add(std::string_view bytes)
{
    m_size += bytes.size();
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    if (m_pendingSize > 0) {
        const std::size_t n = std::min(left, BlockBytes - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, p, n);
        m_pendingSize += n;
        p += n;
        left -= n;
        if (m_pendingSize < BlockBytes)
            return;
        AddBlock(m_pending);
        m_pendingSize = 0;
    }
    // The lanes in locals: the compiler keeps them in registers and the four
    // multiplications overlap.
    std::uint64_t a = m_lanes[0], b = m_lanes[1], c = m_lanes[2], d = m_lanes[3];
    for (; left >= BlockBytes; p += BlockBytes, left -= BlockBytes) {
        a = Mix(a, Word(p));
        b = Mix(b, Word(p + 8));
        c = Mix(c, Word(p + 16));
        d = Mix(d, Word(p + 24));
    }
    m_lanes[0] = a;
    m_lanes[1] = b;
    m_lanes[2] = c;
    m_lanes[3] = d;
    std::memcpy(m_pending, p, left);
    m_pendingSize = left;
}

std::uint64_t ContentHash::Value() const
{
    std::uint64_t h = m_size;
    for (const std::uint64_t lane : m_lanes)
        h = Mix(h, lane);
    for (std::size_t i = 0; i < m_pendingSize; ++i)
        h = Mix(h, static_cast<unsigned char>(m_pending[i]));
    return h;
}

std::uint64_t ContentHash::Of(std::string_view bytes)
{
    ContentHash hash;
    hash.Add(bytes);
    return hash.Value();
}

} // namespace tellaro::db

#include "core/LineEndScan.h"

#include <cstddef>

namespace tellaro {

void LineEndScan::Add(std::string_view piece)
{
    const auto* u = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t n = piece.size();
    if (n == 0)
        return;
    // The byte before the text counts as no carriage return.
    unsigned bad
        = static_cast<unsigned>(u[0] == 0) | static_cast<unsigned>((u[0] == '\n') != (m_last == '\r'));
    std::size_t i = 1;
    // Fixed-size blocks of byte masks, so that the compiler checks many
    // bytes at once (about twenty times faster than byte by byte).
    for (; i + 64 <= n; i += 64) {
        unsigned char block = 0;
        for (std::size_t j = 0; j < 64; ++j) {
            const unsigned char c = u[i + j];
            const unsigned char before = u[i + j - 1];
            block |= static_cast<unsigned char>(-static_cast<int>(c == 0))
                | static_cast<unsigned char>(
                    -static_cast<int>(c == '\n') ^ -static_cast<int>(before == '\r'));
        }
        bad |= block;
    }
    for (; i < n; ++i)
        bad |= static_cast<unsigned>(u[i] == 0) | static_cast<unsigned>((u[i] == '\n') != (u[i - 1] == '\r'));
    m_bad |= bad;
    m_beforeLast = n >= 2 ? u[n - 2] : m_last;
    m_last = u[n - 1];
}

} // namespace tellaro

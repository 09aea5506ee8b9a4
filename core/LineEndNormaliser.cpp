#include "core/LineEndNormaliser.h"

#include <algorithm>

namespace tellaro {

namespace {

constexpr std::size_t Block = 64;

// True when loading leaves the block of bytes at `u` as it is, given the
// byte before it: no zero byte, and a line feed exactly after each carriage
// return (LineEndScan's test, which the compiler makes for many bytes at
// once).
bool Untouched(const unsigned char* u)
{
    unsigned char bad = 0;
    for (std::size_t j = 0; j < Block; ++j)
        bad |= static_cast<unsigned char>(-static_cast<int>(u[j] == 0))
            | static_cast<unsigned char>(
                -static_cast<int>(u[j] == '\n') ^ -static_cast<int>(u[j - 1] == '\r'));
    return bad == 0;
}

} // namespace

bool LineEndNormaliser::Add(std::string_view piece, std::string& out)
{
    if (m_ended)
        return false;
    const auto* u = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t n = piece.size();
    std::size_t i = 0;
    if (n > 0 && m_afterCarriageReturn && u[0] == '\n')
        i = 1; // given already, with its carriage return
    if (n > 0)
        m_afterCarriageReturn = false;
    // What loading leaves as it is (ordinary bytes, carriage return and line
    // feed pairs) is copied in runs as long as they come; only a lone line
    // end or a zero byte ends a run.
    std::size_t run = i;
    const auto copyRun = [&](std::size_t end) {
        if (end > run) {
            out.append(piece.data() + run, end - run);
            m_size += end - run;
            m_endsWithLineEnd = end - run >= 2 && u[end - 2] == '\r' && u[end - 1] == '\n';
        }
    };
    const auto lineEnd = [&] {
        out += "\r\n";
        m_size += 2;
        m_endsWithLineEnd = true;
    };
    while (i < n) {
        if (i > 0 && i + Block <= n && Untouched(u + i)) {
            // A carriage return last in the block is looked at on its own.
            i += u[i + Block - 1] == '\r' ? Block - 1 : Block;
            continue;
        }
        for (const std::size_t end = std::min(n, i + Block); i < end; ++i) {
            const unsigned char c = u[i];
            if (c > '\r' || (c != '\r' && c != '\n' && c != '\0'))
                continue;
            if (c == '\r' && i + 1 < n && u[i + 1] == '\n') {
                ++i; // a pair: it stays in the run
                continue;
            }
            copyRun(i);
            run = i + 1;
            if (c == '\0') {
                if (m_zero == ZeroByte::EndsText) {
                    m_ended = true;
                    return false;
                }
                continue;
            }
            lineEnd();
            if (c == '\r' && i + 1 == n)
                m_afterCarriageReturn = true;
        }
    }
    copyRun(n);
    return true;
}

} // namespace tellaro

/*
 * Makes a peer's text fit to show in one pass: each code point is decoded, then taken as a blank,
 * dropped or copied. Blanks are only remembered and written when a visible character follows,
 * which trims both ends and joins runs without a second pass.
 */
#include "dialer/PeerText.h"

#include "core/TextCodec.h"

#include <cstdint>

namespace tellaro {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The next code point of text from pos; pos moves past it. A byte that does
// not begin a valid, shortest-form sequence is one U+FFFD.
char32_t NextCodePoint(std::string_view text, std::size_t& pos)
{
    // The caller ensures that pos is inside the text. From here pos is just past the lead byte,
    // and a failed sequence leaves it there, so the bytes after a bad lead are each read afresh.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t value = 0;
    // The smallest value that needs this many bytes; C0 80 decodes to 0, below 0x80, and is
    // rejected as overlong.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, value = lead & 0x07, least = 0x10000;
    } else {
        return Replacement;
    }
    if (text.size() - pos < static_cast<std::size_t>(length))
        return Replacement;
    for (int i = 0; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80)
            return Replacement;
        // Each further byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return Replacement;
    pos += static_cast<std::size_t>(length);
    return value;
}

bool IsBlankLike(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0xA0
        || c == 0x2028 || c == 0x2029;
}

// Tab, line feed and U+0085 match here as well, so PeerText must ask IsBlankLike first; otherwise
// the words on either side would run together.
bool IsDropped(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string PeerText(std::string_view utf8)
{
    std::string out;
    std::size_t kept = 0;
    bool blankPending = false;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = NextCodePoint(utf8, pos);
        if (IsBlankLike(c)) {
            blankPending = kept > 0;
            continue;
        }
        if (IsDropped(c))
            continue;
        // A pending blank counts too: with 199 kept and a blank waiting, the next visible
        // character ends the text. Exactly 200 characters get no dots, and the dots come on top of
        // the limit.
        if (kept + (blankPending ? 1 : 0) >= PeerTextLimit) {
            out += "...";
            return out;
        }
        if (blankPending) {
            out += ' ';
            ++kept;
            blankPending = false;
        }
        AppendUtf8(out, c);
        ++kept;
    }
    return out;
}

std::string QuotedPeerText(std::string_view utf8)
{
    std::string text = PeerText(utf8);
    // Empty stays empty instead of becoming a pair of quotes, so callers can test for it.
    if (text.empty())
        return text;
    return "\"" + text + "\"";
}

} // namespace tellaro

#include "core/TextCodec.h"

#include <algorithm>

namespace tellaro {

namespace {

// Reads one UTF-8 sequence at `pos`. On success stores its code point and
// moves `pos` past it; on anything malformed moves `pos` past the one
// offending byte only and returns false, so that a lossy reader goes on with
// the next byte.
bool NextCodePoint(std::string_view text, std::size_t& pos, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        // A continuation byte, or a lead byte that can only start an
        // overlong form (0xC0, 0xC1) or a value above U+10FFFF (0xF5..0xFF).
        ++pos;
        return false;
    }
    if (text.size() - pos < length) {
        ++pos;
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return false;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return false;
    }
    pos += length;
    return true;
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t pos = 0;
    char32_t cp = 0;
    while (pos < text.size())
        if (!NextCodePoint(text, pos, cp))
            return false;
    return true;
}

} // namespace

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool DecodeUtf8(std::string_view utf8, std::u32string& out)
{
    out.clear();
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        if (!NextCodePoint(utf8, pos, cp))
            return false;
        out += cp;
    }
    return true;
}

TextCodec::TextCodec(const UpperHalf& upper)
    : m_upper(upper)
    , m_byCodePoint {}
{
    for (std::size_t i = 0; i < m_upper.size(); ++i)
        m_byCodePoint[i] = (std::uint32_t { m_upper[i] } << 8) | static_cast<std::uint32_t>(0x80 + i);
    std::sort(m_byCodePoint.begin(), m_byCodePoint.end());
}

int TextCodec::ByteOf(char32_t c) const
{
    if (c < 0x80)
        return static_cast<int>(c);
    if (c > 0xFFFF)
        return -1;
    const std::uint32_t key = static_cast<std::uint32_t>(c) << 8;
    const auto it = std::lower_bound(m_byCodePoint.begin(), m_byCodePoint.end(), key);
    if (it == m_byCodePoint.end() || (*it >> 8) != c)
        return -1;
    return static_cast<int>(*it & 0xFF);
}

std::string TextCodec::Decode(std::string_view bytes) const
{
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b < 0x80 ? char32_t { b } : char32_t { m_upper[b - 0x80] });
    }
    return out;
}

std::optional<std::string> TextCodec::Encode(std::string_view utf8) const
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        if (!NextCodePoint(utf8, pos, cp))
            return std::nullopt;
        const int byte = ByteOf(cp);
        if (byte < 0)
            return std::nullopt;
        out += static_cast<char>(byte);
    }
    return out;
}

std::string TextCodec::EncodeLossy(std::string_view utf8) const
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        const int byte = NextCodePoint(utf8, pos, cp) ? ByteOf(cp) : -1;
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

std::string TextCodec::FirstMissingCharacter(std::string_view utf8) const
{
    if (!IsValidUtf8(utf8))
        return {};
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        NextCodePoint(utf8, pos, cp);
        if (ByteOf(cp) < 0) {
            std::string missing;
            AppendUtf8(missing, cp);
            return missing;
        }
    }
    return {};
}

} // namespace tellaro

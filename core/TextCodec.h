#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tellaro {

// The characters (Unicode code points) of the bytes 0x80 to 0xFF of a
// single-byte code page, in byte order.
using UpperHalf = std::array<std::uint16_t, 128>;

// Turns the bytes of one single-byte code page into UTF-8 and back. Bytes
// below 0x80 are ASCII; the upper half comes from the code page's table.
//
// UTF-8 is read strictly: overlong forms, surrogates (U+D800 to U+DFFF),
// values above U+10FFFF, sequences cut short and stray continuation or lead
// bytes are not valid UTF-8.
class TextCodec
{
public:
    explicit TextCodec(const UpperHalf& upper);

    // Each byte becomes one character.
    std::string Decode(std::string_view bytes) const;

    // Nothing when the text holds a character the code page lacks or is not
    // valid UTF-8.
    std::optional<std::string> Encode(std::string_view utf8) const;

    // As Encode, but never fails: a character the code page lacks becomes
    // '?', and so does each byte that does not start a valid UTF-8 sequence
    // (the text goes on at the next byte).
    std::string EncodeLossy(std::string_view utf8) const;

    // The first character (UTF-8) of the text that the code page cannot hold;
    // empty when there is none, and also when any part of the text is not
    // valid UTF-8 (so that a caller can tell "not text" from "not storable").
    std::string FirstMissingCharacter(std::string_view utf8) const;

private:
    // The byte of a code point, or -1 when the code page lacks it.
    int ByteOf(char32_t c) const;

    UpperHalf m_upper;
    // The upper half as (code point << 8 | byte), sorted, so that encoding
    // searches it instead of walking all 128 entries; of two bytes with the
    // same character the lower one is found.
    std::array<std::uint32_t, 128> m_byCodePoint;
};

// Splits UTF-8 into code points; false when it is not valid UTF-8 (the
// rules above).
bool DecodeUtf8(std::string_view utf8, std::u32string& out);

// Appends the UTF-8 form of a code point (up to U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

} // namespace tellaro

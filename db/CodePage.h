#pragma once

#include "core/TextCodec.h"

#include <optional>
#include <string>
#include <string_view>

namespace tellaro::db {

// A single-byte code page of a Paradox table (437, 850, 1252...): bytes below
// 0x80 are ASCII, the upper half comes from the code page's table. The text
// rules (what counts as valid UTF-8) are TextCodec's.
class CodePage
{
public:
    // The code page of that number, nullptr when Tellaro does not know it.
    static const CodePage* Find(int number);

    int Number() const { return m_number; }
    // Each byte becomes one character (UTF-8).
    std::string Decode(std::string_view bytes) const { return m_codec.Decode(bytes); }
    // Nothing when the text holds a character the code page lacks or is not
    // valid UTF-8.
    std::optional<std::string> Encode(std::string_view utf8) const { return m_codec.Encode(utf8); }
    // The first character (UTF-8) of utf8 that the code page cannot hold,
    // empty when there is none (or when the text is not valid UTF-8).
    std::string FirstMissingCharacter(std::string_view utf8) const
    {
        return m_codec.FirstMissingCharacter(utf8);
    }

    CodePage(int number, const UpperHalf& upper)
        : m_number(number)
        , m_codec(upper)
    { }

private:
    int m_number;
    TextCodec m_codec;
};

} // namespace tellaro::db

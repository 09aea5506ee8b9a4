#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tellaro::db {

// A single-byte code page of a Paradox table (437, 850, 1252...): bytes below
// 0x80 are ASCII, the upper half comes from the code page's table.
class CodePage
{
public:
    // The code page of that number, nullptr when Tellaro does not know it.
    static const CodePage* Find(int number);

    int Number() const { return m_number; }
    // Each byte becomes one character (UTF-8).
    std::string Decode(std::string_view bytes) const;
    // Nothing when the text holds a character the code page lacks or is not
    // valid UTF-8.
    std::optional<std::string> Encode(std::string_view utf8) const;
    // The first character (UTF-8) of utf8 that the code page cannot hold,
    // empty when there is none (or when the text is not valid UTF-8).
    std::string FirstMissingCharacter(std::string_view utf8) const;

    CodePage(int number, const std::array<std::uint16_t, 128>& upper)
        : m_number(number)
        , m_upper(upper)
    { }

private:
    int m_number;
    std::array<std::uint16_t, 128> m_upper;
};

// Splits UTF-8 into code points; false when it is not valid UTF-8.
bool DecodeUtf8(std::string_view utf8, std::u32string& out);
void AppendUtf8(std::string& out, char32_t c);

} // namespace tellaro::db

#include "core/Cp1252.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;

namespace {

struct ByteCase
{
    unsigned char byte;
    std::string utf8;
};

// Samples from every region of the table: ASCII, the Windows-1252 block
// 0x80..0x9F (including the undefined bytes kept as C1 controls) and Latin-1.
const std::vector<ByteCase> ByteCases {
    { 0x00, std::string("\0", 1) },
    { 0x41, "A" },
    { 0x7F, "\x7F" },
    { 0x80, "\u20AC" }, // euro sign
    { 0x81, "\xC2\x81" }, // undefined: C1 control
    { 0x82, "\u201A" },
    { 0x83, "\u0192" },
    { 0x85, "\u2026" },
    { 0x88, "\u02C6" },
    { 0x8A, "\u0160" },
    { 0x8C, "\u0152" },
    { 0x8D, "\xC2\x8D" },
    { 0x8E, "\u017D" },
    { 0x8F, "\xC2\x8F" },
    { 0x90, "\xC2\x90" },
    { 0x91, "\u2018" },
    { 0x92, "\u2019" },
    { 0x93, "\u201C" },
    { 0x94, "\u201D" },
    { 0x96, "\u2013" },
    { 0x97, "\u2014" },
    { 0x98, "\u02DC" },
    { 0x99, "\u2122" },
    { 0x9B, "\u203A" },
    { 0x9C, "\u0153" },
    { 0x9D, "\xC2\x9D" },
    { 0x9E, "\u017E" },
    { 0x9F, "\u0178" },
    { 0xA0, "\u00A0" },
    { 0xA3, "\u00A3" }, // pound sign
    { 0xE9, "\u00E9" },
    { 0xFF, "\u00FF" },
};

TEST(Cp1252, EachByteMapsToItsCharacterAndBack)
{
    for (const auto& c : ByteCases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Cp1252ToUtf8(byte), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), byte);
        EXPECT_EQ(Utf8ToCp1252Lossy(c.utf8), byte);
    }
}

TEST(Cp1252, EveryByteStringSurvivesTheRoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
    EXPECT_EQ(Utf8ToCp1252Lossy(utf8), all);
    // Each byte on its own too, so that two bytes sharing a character would show.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << b;
    }
}

TEST(Cp1252, MixedTextConvertsBothWays)
{
    EXPECT_EQ(Cp1252ToUtf8("Caf\xE9 \x80"
                           "5"),
        "Caf\u00E9 \u20AC5");
    EXPECT_EQ(Utf8ToCp1252("Caf\u00E9 \u20AC5"),
        "Caf\xE9 \x80"
        "5");
    EXPECT_EQ(Cp1252ToUtf8(""), "");
    EXPECT_EQ(Utf8ToCp1252(""), "");
}

struct RefusedCase
{
    const char* name;
    std::string utf8;
    std::string lossy;
};

TEST(Cp1252, TextWithoutAWindows1252FormIsRefusedOrReplaced)
{
    const std::vector<RefusedCase> cases {
        { "Greek letter", "a\u03A9b", "a?b" },
        { "C1 control that the code page uses for a character", "\xC2\x80", "?" },
        { "character outside the basic plane", "x\U0001F600y", "x?y" },
        { "overlong form of a slash", "\xC0\xAF", "??" },
        { "stray continuation byte",
            "a\x80"
            "b",
            "a?b" },
        { "sequence cut off at the end", "a\xE2\x82", "a??" },
        { "lead byte followed by ASCII",
            "\xE2"
            "A",
            "?A" },
        { "surrogate", "\xED\xA0\x80", "???" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", "????" },
        { "invalid lead byte", "\xFF", "?" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), std::nullopt);
        EXPECT_EQ(Utf8ToCp1252Lossy(c.utf8), c.lossy);
    }
}

} // namespace

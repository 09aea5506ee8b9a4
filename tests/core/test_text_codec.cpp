// The one codec between UTF-8 and the single-byte code pages: the program's
// own Windows-1252 text and the phone book's code pages both go through it,
// so its UTF-8 rules are checked here once, against both kinds of caller:
// the strict ones (Encode, FirstMissingCharacter) and the lossy one.

#include "core/Cp1252.h"
#include "core/TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;

namespace {

const TextCodec& Windows1252()
{
    static const TextCodec codec(Cp1252UpperHalf());
    return codec;
}

// A text and what one operation makes of it.
struct TextCase
{
    const char* name;
    std::string utf8;
    std::string expected;
};

TEST(TextCodec, InvalidUtf8IsRefusedWholeOrReplacedByteByByte)
{
    // Expected: the lossy form, one '?' for each byte that starts no valid
    // sequence.
    const std::vector<TextCase> cases {
        { "overlong two-byte slash", "\xC0\xAF", "??" },
        { "overlong two-byte with lead 0xC1", "\xC1\xBF", "??" },
        { "overlong three-byte slash", "\xE0\x80\xAF", "???" },
        { "overlong three-byte, largest", "\xE0\x9F\xBF", "???" },
        { "overlong four-byte slash", "\xF0\x80\x80\xAF", "????" },
        { "overlong four-byte, largest", "\xF0\x8F\xBF\xBF", "????" },
        { "first high surrogate", "\xED\xA0\x80", "???" },
        { "last low surrogate", "\xED\xBF\xBF", "???" },
        { "just above U+10FFFF", "\xF4\x90\x80\x80", "????" },
        { "lead byte 0xF5", "\xF5\x80\x80\x80", "????" },
        { "lead byte 0xF8 (five-byte form)", "\xF8\x88\x80\x80\x80", "?????" },
        { "lead bytes 0xFE and 0xFF", "\xFE\xFF", "??" },
        { "two-byte sequence cut off at the end", "a\xC3", "a?" },
        { "three-byte sequence cut off at the end", "a\xE2\x82", "a??" },
        { "four-byte sequence cut off at the end", "a\xF0\x9F\x98", "a???" },
        { "three-byte lead followed by ASCII",
            "\xE2"
            "AB",
            "?AB" },
        { "three-byte lead and one continuation byte before ASCII",
            "\xE2\x82"
            "AB",
            "??AB" },
        { "four-byte lead with a short tail before ASCII",
            "\xF0\x9F"
            "A",
            "??A" },
        { "stray continuation byte",
            "a\x80"
            "b",
            "a?b" },
        { "continuation byte after a complete sequence", "\xC3\xA9\xA9", "\xE9?" },
        { "missing character, then invalid bytes", "\u03A9\xC3", "??" },
    };
    std::u32string codePoints;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DecodeUtf8(c.utf8, codePoints));
        EXPECT_EQ(Windows1252().Encode(c.utf8), std::nullopt);
        EXPECT_EQ(Windows1252().EncodeLossy(c.utf8), c.expected);
        // Not text at all, so no character is named as the one missing.
        EXPECT_EQ(Windows1252().FirstMissingCharacter(c.utf8), "");
    }
}

struct ValidCase
{
    std::string utf8;
    char32_t codePoint;
};

TEST(TextCodec, EachSequenceLengthIsReadUpToItsLimits)
{
    // The first and last code point of each length and the ones beside the
    // surrogates: the edges where a wrong minimum or maximum shows.
    const std::vector<ValidCase> cases {
        { std::string("\0", 1), 0x0000 },
        { "\x7F", 0x007F },
        { "\xC2\x80", 0x0080 },
        { "\xDF\xBF", 0x07FF },
        { "\xE0\xA0\x80", 0x0800 },
        { "\xED\x9F\xBF", 0xD7FF },
        { "\xEE\x80\x80", 0xE000 },
        { "\xEF\xBF\xBF", 0xFFFF },
        { "\xF0\x90\x80\x80", 0x10000 },
        { "\xF4\x8F\xBF\xBF", 0x10FFFF },
    };
    std::u32string codePoints;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        ASSERT_TRUE(DecodeUtf8(c.utf8, codePoints));
        EXPECT_EQ(codePoints, std::u32string(1, c.codePoint));
        std::string back;
        AppendUtf8(back, c.codePoint);
        EXPECT_EQ(back, c.utf8);
    }
    ASSERT_TRUE(DecodeUtf8("a\u00E9\u20AC\U0001F600", codePoints));
    EXPECT_EQ(codePoints, (std::u32string { U'a', 0xE9, 0x20AC, 0x1F600 }));
    EXPECT_TRUE(DecodeUtf8("", codePoints));
    EXPECT_TRUE(codePoints.empty());
}

TEST(TextCodec, FirstMissingCharacterIsTheFirstTheCodePageLacks)
{
    // Expected: the character named as missing.
    const std::vector<TextCase> cases {
        { "empty text", "", "" },
        { "ASCII only", "Smith, 0123", "" },
        { "characters of the upper half", "Caf\u00E9 \u20AC \u0178", "" },
        { "one missing", "ab\u03A9", "\u03A9" },
        { "the first of two missing", "\u00E9\u0416x\u03A9", "\u0416" },
        { "outside the basic plane", "x\U0001F600", "\U0001F600" },
        { "C1 control whose byte holds another character", "\xC2\x80", "\xC2\x80" },
        { "C1 control of an undefined byte", "\xC2\x81", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Windows1252().FirstMissingCharacter(c.utf8), c.expected);
        EXPECT_EQ(Windows1252().Encode(c.utf8).has_value(), c.expected.empty());
    }
}

TEST(TextCodec, LossyEncodingReplacesEachMissingCharacterOnly)
{
    EXPECT_EQ(Windows1252().EncodeLossy("\u0416a\U0001F600\u00E9\u20AC"), "?a?\xE9\x80");
    EXPECT_EQ(Windows1252().EncodeLossy(""), "");
}

TEST(TextCodec, TwoBytesWithOneCharacterEncodeToTheLowerByte)
{
    UpperHalf upper {};
    for (std::size_t i = 0; i < upper.size(); ++i)
        upper[i] = static_cast<std::uint16_t>(0x0400 + i);
    upper[0x85 - 0x80] = 0x00E9;
    upper[0x83 - 0x80] = 0x00E9;
    const TextCodec codec(upper);
    EXPECT_EQ(codec.Decode("\x83\x85"), "\u00E9\u00E9");
    EXPECT_EQ(codec.Encode("\u00E9"), "\x83");
    EXPECT_EQ(codec.Encode("\u0400\u047F"), "\x80\xFF");
    EXPECT_EQ(codec.Encode("\u0405"), std::nullopt); // its byte now holds é
}

} // namespace

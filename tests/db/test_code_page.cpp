// Every code page a Paradox table may name, byte by byte: each upper-half
// byte reads as one character and that character writes back as the same
// byte, and code page 1252 reads exactly as the program's own Windows-1252
// text does.

#include "core/Cp1252.h"
#include "core/TextCodec.h"
#include "db/CodePage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tellaro::db {
namespace {

struct PageCase
{
    int number;
    unsigned char byte; // one byte of the upper half that tells the table apart
    char32_t character;
};

std::ostream& operator<<(std::ostream& os, const PageCase& c)
{
    return os << "code page " << c.number;
}

class CodePageTable : public testing::TestWithParam<PageCase>
{
};

TEST_P(CodePageTable, EveryUpperHalfByteRoundTrips)
{
    const CodePage* page = CodePage::Find(GetParam().number);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Number(), GetParam().number);

    std::set<char32_t> seen;
    std::string all;
    for (int b = 0x80; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = page->Decode(byte);
        std::u32string codePoints;
        ASSERT_TRUE(DecodeUtf8(utf8, codePoints));
        ASSERT_EQ(codePoints.size(), 1u);
        EXPECT_GE(codePoints[0], 0x80u); // never an ASCII character
        EXPECT_TRUE(seen.insert(codePoints[0]).second) << "two bytes share a character";
        EXPECT_EQ(page->Encode(utf8), byte);
        EXPECT_EQ(page->FirstMissingCharacter(utf8), "");
        all += byte;
    }
    // The whole half at once as well, with ASCII around it.
    const std::string text = "<" + all + ">";
    EXPECT_EQ(page->Encode(page->Decode(text)), text);

    std::string expected;
    AppendUtf8(expected, GetParam().character);
    EXPECT_EQ(page->Decode(std::string(1, static_cast<char>(GetParam().byte))), expected);
}

INSTANTIATE_TEST_SUITE_P(AllPages, CodePageTable,
    testing::Values(PageCase { 437, 0x9C, 0x00A3 }, // £
        PageCase { 850, 0x9D, 0x00D8 }, // Ø
        PageCase { 852, 0x86, 0x0107 }, // ć
        PageCase { 860, 0x84, 0x00E3 }, // ã
        PageCase { 863, 0x84, 0x00C2 }, // Â
        PageCase { 865, 0x9B, 0x00F8 }, // ø
        PageCase { 866, 0x80, 0x0410 }, // Cyrillic A
        PageCase { 1250, 0x8A, 0x0160 }, // Š
        PageCase { 1251, 0xC0, 0x0410 }, // Cyrillic A
        PageCase { 1252, 0x80, 0x20AC }, // €
        PageCase { 1253, 0xC1, 0x0391 }, // Greek Alpha
        PageCase { 1254, 0xD0, 0x011E }, // Ğ
        PageCase { 1257, 0xC0, 0x0104 } // Ą
        ));

TEST(CodePage, Page1252ReadsAsTheProgramsOwnText)
{
    const CodePage* page = CodePage::Find(1252);
    ASSERT_NE(page, nullptr);
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(page->Decode(all), Cp1252ToUtf8(all));
    // The bytes Windows-1252 leaves undefined stay the C1 controls of the
    // same value, so a table keeps any bytes it holds.
    for (const char* undefined : { "\x81", "\x8D", "\x8F", "\x90", "\x9D" }) {
        std::string control;
        AppendUtf8(control, static_cast<unsigned char>(undefined[0]));
        EXPECT_EQ(page->Decode(undefined), control);
        EXPECT_EQ(page->Encode(control), undefined);
    }
}

struct MissingCase
{
    int page;
    std::string utf8;
    std::string missing;
    bool storable;
};

TEST(CodePage, NamesTheFirstCharacterThePageLacks)
{
    const std::vector<MissingCase> cases {
        { 437, "M\u00FCller \u20AC", "\u20AC", false }, // ü is there, € is not
        { 850, "\u00D8\u0416\u03A9", "\u0416", false },
        { 866, "\u0416\u00E9", "\u00E9", false },
        { 1251, "\u0416\u00E9", "\u00E9", false },
        { 1252, "\u0416\u00E9", "\u0416", false },
        { 1253, "\u03A9\u20AC", "", true },
        { 1252, "x\U0001F600", "\U0001F600", false },
        // Not valid UTF-8 after the missing character: no character is named,
        // so the caller says the text is not valid rather than blaming the Ж.
        { 1252, "\u0416\xC3", "", false },
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.page);
        SCOPED_TRACE(c.utf8);
        const CodePage* page = CodePage::Find(c.page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->FirstMissingCharacter(c.utf8), c.missing);
        EXPECT_EQ(page->Encode(c.utf8).has_value(), c.storable);
    }
}

} // namespace
} // namespace tellaro::db

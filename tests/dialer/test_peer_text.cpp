/*
 * Runs PeerText and QuotedPeerText over sample byte strings and compares the results byte for
 * byte. A table of cases covers what is kept, dropped, turned into a blank or replaced; the later
 * tests cover the length limit and the quotes. The limit counts characters that are kept, not
 * bytes, and "..." is added only when something was cut off.
 */
#include "dialer/PeerText.h"

#include <gtest/gtest.h>

#include <string>

using namespace tellaro;

namespace {

struct Case
{
    const char* what;
    std::string in;
    std::string out;
};

class PeerTextCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(PeerTextCases, ShowsOnlyWhatABoxCanShowSafely)
{
    EXPECT_EQ(PeerText(GetParam().in), GetParam().out) << GetParam().what;
}

// Some literals are split because a hex escape takes in every hex digit after it: "\x85b" would be
// one escape, not a byte and a letter. In the C1 case U+0085 counts as a line break and becomes a
// blank, while U+009B vanishes.
INSTANTIATE_TEST_SUITE_P(PeerText, PeerTextCases,
    ::testing::Values(Case { "plain words stay", "Call rejected", "Call rejected" },
        Case { "letters beyond ASCII stay", "Anruf abgelehnt: \xc3\xbc\xe2\x82\xac",
            "Anruf abgelehnt: \xc3\xbc\xe2\x82\xac" },
        Case { "an escape sequence loses its escape", "\x1b[31mred\x1b[0m", "[31mred[0m" },
        Case { "line breaks and tabs are one blank", "first\r\n\tsecond", "first second" },
        Case { "blanks at the ends go", "  \n padded \t ", "padded" },
        Case { "C1 controls go",
            "a\xc2\x85"
            "b\xc2\x9b"
            "c",
            "a bc" },
        Case { "direction marks and overrides go",
            "\xe2\x80\x8e"
            "a\xe2\x80\x8f"
            "b\xe2\x80\xaa"
            "c\xe2\x80\xae"
            "d\xe2\x81\xa6"
            "e\xe2\x81\xa9"
            "f",
            "abcdef" },
        Case { "a broken sequence is one replacement character",
            "a\xff"
            "b\xc3",
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd" },
        Case { "an overlong form is not a slash", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd" },
        Case { "a surrogate is not a character", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        Case { "NUL goes", std::string("a\0b", 3), "ab" }, Case { "nothing stays nothing", "", "" }));

TEST(PeerText, ALongTextIsCutAtTheLimitAndSaysSo)
{
    const std::string cut = PeerText(std::string(100 * 1024, 'x'));
    EXPECT_EQ(cut, std::string(PeerTextLimit, 'x') + "...");

    // Cut between characters, never inside one.
    std::string euros;
    // Each euro sign is three bytes, so cutting by bytes would keep too few of them.
    for (int i = 0; i < 300; ++i)
        euros += "\xe2\x82\xac";
    std::string expected;
    for (std::size_t i = 0; i < PeerTextLimit; ++i)
        expected += "\xe2\x82\xac";
    EXPECT_EQ(PeerText(euros), expected + "...");

    EXPECT_EQ(PeerText(std::string(PeerTextLimit, 'y')), std::string(PeerTextLimit, 'y'));
}

TEST(PeerText, DroppedCharactersDoNotCountTowardsTheLimit)
{
    std::string text;
    for (std::size_t i = 0; i < PeerTextLimit; ++i)
        text += "\xe2\x80\xae"
                "z";
    EXPECT_EQ(PeerText(text), std::string(PeerTextLimit, 'z'));
}

TEST(PeerText, QuotedSetsThePeersWordsApart)
{
    EXPECT_EQ(QuotedPeerText("busy here\n"), "\"busy here\"");
    // Both characters are controls, so nothing is left to quote and the quotes go too.
    EXPECT_EQ(QuotedPeerText("\x1b\x07"), "");
}

} // namespace

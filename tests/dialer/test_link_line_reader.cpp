// The line a copy started with a link sends the running copy, read as it
// arrives: the same in any pieces, limited, and nothing read after its end.

#include "dialer/LinkLineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellaro {
namespace {

using State = LinkLineReader::State;

// The link is compared only for a Complete line, so the rows that end in Reading or TooLong leave
// it empty.
struct Case
{
    const char* what;
    std::string bytes;
    State state;
    std::string link;
};

TEST(LinkLineReader, ReadsOneLineInAnyPieces)
{
    // The limit counts the line feed: MaxLineBytes - 1 digits and the line feed still fit, and one
    // digit more is refused.
    const std::string longest(LinkLineReader::MaxLineBytes - 1, '1');
    const std::vector<Case> cases = {
        { "a link", "tel:+44-20-7946-0958\n", State::Complete, "tel:+44-20-7946-0958" },
        { "bytes after the line are not read", "tel:1\ntel:2\n", State::Complete, "tel:1" },
        { "an empty line", "\n", State::Complete, "" },
        { "no line feed yet", "tel:1", State::Reading, "" }, // the link is not read yet
        { "the longest line", longest + "\n", State::Complete, longest },
        { "one byte more", longest + "1\n", State::TooLong, "" },
        { "no line feed within the limit", std::string(100000, 'x'), State::TooLong, "" },
        { "not UTF-8, as sent", "tel:\xFF\n", State::Complete, "tel:\xFF" },
    };
    for (const Case& c : cases) {
        for (const std::size_t piece :
            { c.bytes.size(), std::size_t { 1 }, std::size_t { 7 }, std::size_t { 4095 } }) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            LinkLineReader reader;
            // Feeding goes on after the line has ended, so the reader itself must ignore what
            // follows. The first case has 21 bytes, three calls in pieces of 7; substr shortens
            // the last piece where the size does not divide evenly.
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                reader.Feed(std::string_view(c.bytes).substr(at, piece));
            EXPECT_EQ(reader.Current(), c.state);
            if (c.state == State::Complete) {
                EXPECT_EQ(reader.Link(), c.link);
            }
        }
    }
}

TEST(LinkLineReader, AnEndedLineStaysAsItIs)
{
    LinkLineReader done;
    EXPECT_EQ(done.Feed("tel:1\n"), State::Complete);
    EXPECT_EQ(done.Feed("more\n"), State::Complete);
    EXPECT_EQ(done.Link(), "tel:1");

    LinkLineReader refused;
    // MaxLineBytes bytes without a line feed are already too long, since the line feed would have
    // no room.
    EXPECT_EQ(refused.Feed(std::string(LinkLineReader::MaxLineBytes, 'x')), State::TooLong);
    EXPECT_EQ(refused.Feed("tel:1\n"), State::TooLong);
}

} // namespace
} // namespace tellaro

/*
 * Checks that a byte stream is cut into netstring frames in the same way however it arrives, and
 * that a malformed stream breaks the reader for good. The parameterised test feeds a table of
 * streams, in pieces and in two parts, to readers limited to 16 bytes per frame. The tests after
 * it cover the state after a fault, the round trip through NetstringFrame and the default limit.
 */
#include "dialer/NetstringReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tellaro;

namespace {

struct StreamCase
{
    // Becomes part of the gtest name, so it must be unique and hold letters, digits and
    // underscores only.
    const char* name;
    std::string stream;
    std::vector<std::string> frames; // all frames before the end or the fault
    bool broken;
};

class NetstringStream : public testing::TestWithParam<StreamCase>
{
};

// Feeds the stream cut into pieces of `piece` bytes.
std::vector<std::string> FeedInPieces(
    NetstringReader& reader, const std::string& stream, std::size_t piece, bool& fine)
{
    std::vector<std::string> frames;
    fine = true;
    for (std::size_t at = 0; at < stream.size() && fine; at += piece)
        fine = reader.Feed(std::string_view(stream).substr(at, piece), frames);
    return frames;
}

} // namespace

// Every case is read whole, byte by byte, and in every two-part split: the
// frames and the fault never depend on how the bytes arrive.
TEST_P(NetstringStream, GivesTheSameFramesHoweverTheBytesAreSplit)
{
    const StreamCase& c = GetParam();
    for (std::size_t piece : { c.stream.size() + 1, std::size_t(1), std::size_t(2), std::size_t(7) }) {
        NetstringReader reader(16);
        bool fine = false;
        auto frames = FeedInPieces(reader, c.stream, piece, fine);
        EXPECT_EQ(frames, c.frames) << "pieces of " << piece;
        EXPECT_EQ(!fine, c.broken) << "pieces of " << piece;
        EXPECT_EQ(reader.Broken(), c.broken);
        EXPECT_EQ(reader.Error().empty(), !c.broken);
    }
    // A cut at 0 feeds an empty first part, which must be neither a frame nor a fault.
    for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) {
        NetstringReader reader(16);
        std::vector<std::string> frames;
        bool fine = reader.Feed(std::string_view(c.stream).substr(0, cut), frames);
        if (fine)
            fine = reader.Feed(std::string_view(c.stream).substr(cut), frames);
        EXPECT_EQ(frames, c.frames) << "cut at " << cut;
        EXPECT_EQ(!fine, c.broken) << "cut at " << cut;
    }
}

// A stream that stops inside a frame is not broken, it just waits. A length has to be checked
// against the limit while its digits are read, because one like huge_length fits no 64-bit
// integer.
INSTANTIATE_TEST_SUITE_P(Frames, NetstringStream,
    testing::Values(StreamCase { "one", "5:hello,", { "hello" }, false },
        StreamCase { "several_joined", "1:a,0:,3:{:},", { "a", "", "{:}" }, false },
        StreamCase { "payload_with_digits_colons_commas", "6:1:a,b,,",
            {
                "1:a,b,",
            },
            false },
        StreamCase { "at_the_limit", "16:abcdefghijklmnop,", { "abcdefghijklmnop" }, false },
        StreamCase { "incomplete_frame_waits", "5:hel", {}, false },
        StreamCase { "incomplete_length_waits", "1:a,1", { "a" }, false },
        StreamCase { "over_the_limit", "1:a,17:abcdefghijklmnopq,", { "a" }, true },
        StreamCase { "huge_length", "1:a,99999999999999999999999:", { "a" }, true },
        StreamCase { "leading_zero", "05:hello,", {}, true }, StreamCase { "no_length", ":hello,", {}, true },
        StreamCase { "no_colon", "5hello,", {}, true }, StreamCase { "no_comma", "5:hello;1:a,", {}, true },
        StreamCase { "text_instead", "HTTP/1.1 200 OK\r\n", {}, true },
        StreamCase { "blank_between_frames", "1:a, 1:b,", { "a" }, true },
        StreamCase { "negative_length", "-1:a,", {}, true }),
    [](const testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST(NetstringReader, StaysBrokenAndHoldsNothingAfterAFault)
{
    NetstringReader reader(16);
    std::vector<std::string> frames;
    // The payload abc is complete, but X stands where the comma belongs, so the frame is withheld.
    EXPECT_FALSE(reader.Feed("3:abcX", frames));
    EXPECT_TRUE(reader.Broken());
    EXPECT_FALSE(reader.Feed("1:x,", frames));
    EXPECT_TRUE(frames.empty());
}

TEST(NetstringReader, FramesWhatItWritesSoThatItReadsItBack)
{
    NetstringReader reader;
    std::vector<std::string> frames;
    // Commas fill the payload because the reader must go by the length, 1000 + 9 = 1009 bytes, and
    // not stop at the first comma.
    std::string payload(1000, ',');
    payload += "{\"a\":\"b\"}";
    ASSERT_TRUE(reader.Feed(NetstringFrame(payload) + NetstringFrame(""), frames));
    EXPECT_EQ(frames, (std::vector<std::string> { payload, "" }));
    EXPECT_EQ(NetstringFrame("hello"), "5:hello,");
}

TEST(NetstringReader, RefusesALengthOverTheDefaultLimitBeforeItsPayloadArrives)
{
    NetstringReader reader;
    std::vector<std::string> frames;
    // The limit itself is an allowed length and no colon has come yet, so the reader waits.
    EXPECT_TRUE(reader.Feed(std::to_string(NetstringReader::DefaultMaxFrame), frames));
    EXPECT_FALSE(reader.Feed("0", frames)) << "ten times the limit must fail on its last digit";
}

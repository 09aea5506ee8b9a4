#include "db/NumberMatch.h"

#include <gtest/gtest.h>

using namespace tellaro::db;

namespace {

TEST(NumberMatch, FindsTheEntryWhateverItsSeparators)
{
    const std::vector<std::string> book
        = { "111", "+44 20 7946 0958", "(0190) 56-78", "030.1234", "0800 FLOWERS", "", "9090 555", "555" };
    struct Case
    {
        std::string wanted;
        std::string prefix;
        std::optional<std::size_t> entry;
    };
    const Case cases[] = {
        { "111", "", 0 },
        { "+442079460958", "", 1 }, // separators in the entry
        { "+44-20-7946-0958", "", 1 },
        { "442079460958", "", std::nullopt }, // the '+' counts
        { "01905678", "", 2 },
        { "0301234", "", 3 },
        { "0800", "", std::nullopt }, // letters are not separators
        { "", "", std::nullopt }, // the empty entry matches nothing
        { "--", "", std::nullopt },
        { "11", "", std::nullopt }, // a part is not a match
        { "1111", "", std::nullopt },
        // The carrier prefix in front of the link's number or of the entry.
        { "9090111", "9090", 0 },
        { "9090 111", "90-90", 0 },
        { "9090111", "", std::nullopt },
        { "0301234", "9090", 3 },
        // Written the same wins over a match through the prefix: "555" is
        // the entry "9090 555" with the prefix taken off, but "9090555"
        // stands there as written.
        { "9090555", "9090", 6 },
        { "555", "9090", 7 },
        // A prefix alone is no number.
        { "9090", "9090", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("wanted \"" + c.wanted + "\", prefix \"" + c.prefix + "\"");
        EXPECT_EQ(FindNumber(book, c.wanted, c.prefix), c.entry);
    }
}

TEST(NumberMatch, TakesTheFirstOfEqualEntries)
{
    EXPECT_EQ(FindNumber({ "222", "1-1-1", "111" }, "111", ""), 1u);
    EXPECT_EQ(FindNumber({}, "111", "9"), std::nullopt);
}

} // namespace

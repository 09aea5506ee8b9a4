// The prefix table held to the plain rule it stands for: a number's zone is
// that of the longest prefix it starts with. Many nested prefixes, so that
// the open table's probing, wrapping and sizing all take part.

#include "core/PrefixTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace tellaro;

namespace {

// A fixed sequence of digits strings, the same on every run.
class Digits
{
public:
    std::string Next(std::size_t length)
    {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
            text += static_cast<char>('0' + (m_state >> 33) % 10);
        }
        return text;
    }

private:
    std::uint64_t m_state = 42;
};

TEST(PrefixTable, LongestPrefixOfManyNestedOnes)
{
    Digits digits;
    PrefixTable table;
    std::map<std::string, std::uint32_t> reference; // prefix, zone
    int line = 0;
    std::vector<std::string> added;
    // Country codes, then longer prefixes below some of them.
    for (int i = 0; i < 300; ++i)
        added.push_back(digits.Next(1 + static_cast<std::size_t>(i % 3)));
    for (int i = 0; i < 30000; ++i)
        added.push_back(
            added[static_cast<std::size_t>(i) % 300] + digits.Next(1 + static_cast<std::size_t>(i % 7)));
    added.push_back("+");
    added.push_back("+44");
    std::vector<std::pair<int, int>> twice; // line, first line
    std::map<std::string, int> firstLine;
    for (const std::string& prefix : added) {
        ++line;
        const auto zone = static_cast<std::uint32_t>(line % 97);
        table.Add(prefix, zone, line);
        if (reference.emplace(prefix, zone).second)
            firstLine[prefix] = line;
    }
    table.Seal([&](std::string_view prefix, int at, int first) {
        twice.push_back({ at, first });
        EXPECT_EQ(firstLine.at(std::string(prefix)), first);
    });
    EXPECT_EQ(table.Size(), reference.size());
    EXPECT_EQ(twice.size(), added.size() - reference.size());

    const auto brute
        = [&](const std::string& number) -> std::optional<std::pair<std::uint32_t, std::size_t>> {
        for (std::size_t length = number.size(); length > 0; --length) {
            const auto at = reference.find(number.substr(0, length));
            if (at != reference.end())
                return std::make_pair(at->second, length);
        }
        return std::nullopt;
    };
    std::vector<std::string> numbers;
    for (int i = 0; i < 20000; ++i)
        numbers.push_back(digits.Next(static_cast<std::size_t>(1 + i % 14)));
    for (const std::string& prefix : added) {
        numbers.push_back(prefix); // a number equal to a whole prefix
        numbers.push_back(prefix + digits.Next(4));
    }
    numbers.push_back("");
    numbers.push_back("+1 555");
    for (const std::string& number : numbers) {
        const auto expected = brute(number);
        const auto found = table.Longest(number);
        ASSERT_EQ(found.has_value(), expected.has_value()) << number;
        if (found) {
            ASSERT_EQ(found->zone, expected->first) << number;
            ASSERT_EQ(found->length, expected->second) << number;
        }
    }
}

TEST(PrefixTable, NothingBeforeItIsSealed)
{
    PrefixTable table;
    table.Add("0", 1, 1);
    EXPECT_FALSE(table.Longest("0123"));
    table.Seal([](std::string_view, int, int) { ADD_FAILURE() << "no prefix is there twice"; });
    ASSERT_TRUE(table.Longest("0123"));
    EXPECT_EQ(table.Longest("0123")->zone, 1u);
    EXPECT_FALSE(table.Longest("123"));
}

TEST(PrefixTable, AnEmptyTable)
{
    PrefixTable table;
    table.Seal([](std::string_view, int, int) {});
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_FALSE(table.Longest("0123"));
}

} // namespace

// The hash that tells Tellaro another program wrote the phone book: the
// same for the same bytes however they are cut into pieces, and another for
// any byte changed, added or taken away.

#include "db/ContentHash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tellaro::db {
namespace {

std::string Bytes(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + 7) % 251);
    return s;
}

TEST(ContentHash, PiecesOfAnySizeGiveTheValueOfTheWhole)
{
    const std::string bytes = Bytes(1000);
    const std::uint64_t whole = ContentHash::Of(bytes);
    for (const std::size_t piece : { 1, 3, 31, 32, 33, 64, 100, 999 }) {
        SCOPED_TRACE(piece);
        ContentHash hash;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            hash.Add(std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(hash.Value(), whole);
    }
}

TEST(ContentHash, AnyChangeGivesAnotherValue)
{
    const std::string bytes = Bytes(1000);
    std::set<std::uint64_t> seen = { ContentHash::Of(bytes) };
    std::vector<std::string> changed;
    // A byte in every lane, in the last whole block and among the bytes after it.
    for (const std::size_t at : { 0, 8, 16, 24, 31, 500, 991, 992, 999 }) {
        std::string c = bytes;
        c[at] = static_cast<char>(c[at] ^ 0x01);
        changed.push_back(c);
    }
    changed.push_back(bytes + std::string(1, '\0')); // a zero byte more
    changed.push_back(bytes.substr(0, 999)); // one byte less
    changed.push_back(bytes.substr(8) + bytes.substr(0, 8)); // the same words, another order
    changed.push_back(std::string());
    for (const std::string& c : changed)
        EXPECT_TRUE(seen.insert(ContentHash::Of(c)).second) << c.size() << " bytes";
}

} // namespace
} // namespace tellaro::db

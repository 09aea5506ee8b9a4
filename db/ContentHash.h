#pragma once

#include <cstdint>
#include <string_view>

namespace tellaro::db {

// A fast 64-bit hash of a file's bytes, fed a piece at a time (pieces of any
// size give the value the whole would), to notice that another program
// wrote the file: not for security (a writer could forge a collision). Four
// lanes of 8-byte words, each xored in, multiplied by FNV's prime and folded,
// so that the processor works on four words at once: about 0.4 ms for the
// 6.5 MB of a 100,000-entry phone book.
class ContentHash
{
public:
    void Add(std::string_view bytes);
    // The hash of everything added so far (more may be added after).
    std::uint64_t Value() const;

    static std::uint64_t Of(std::string_view bytes);

private:
    void AddBlock(const char* block);

    std::uint64_t m_lanes[4]
        = { 0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9e3779b97f4a7c15ULL, 0x7f4a7c159e3779b9ULL };
    char m_pending[32] = {};
    std::size_t m_pendingSize = 0;
    std::uint64_t m_size = 0;
};

} // namespace tellaro::db

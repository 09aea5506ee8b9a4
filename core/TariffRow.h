#pragma once

#include <cstdint>
#include <optional>

namespace tellaro {

// The billing blocks of a call: the first lasts First seconds, each further
// one Next seconds.
struct TariffBlocks
{
    std::int64_t First = 1;
    std::int64_t Next = 1;
};

// One line of a tariff's [rates]: the per-minute rate of a zone on some kinds
// of day during some hours, with its options.
struct TariffRow
{
    int Line = 0;
    std::uint32_t Zone = 0;
    std::uint8_t Days = 0; // bit k: day kind k (Mon 0 ... Sun 6, Hol 7)
    // Seconds of the day, From included, To excluded; To <= From wraps past
    // midnight (From == To: the whole day).
    int From = 0;
    int To = 86400;
    std::int64_t Rate = 0; // per minute, millionths of the unit
    std::optional<std::int64_t> Fee; // millionths
    std::optional<std::int64_t> Minimum; // millionths, in place of the file's
    TariffBlocks Blocks;
    std::int64_t After = 0; // for blocks that begin this many seconds after the answer or later
};

} // namespace tellaro

#pragma once

#include "core/TariffLoadError.h"
#include "core/TariffRow.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tellaro {

// When each rate row of one zone is in force: for each `after=` level, each
// kind of day and each second of the day, at most one row, and at level 0
// exactly one, so that no moment of a checked tariff is priced twice or not
// at all.
class ZoneSchedule
{
public:
    inline static constexpr std::int64_t NoMoreLevels = std::numeric_limits<std::int64_t>::max();

    // The schedule of the rows `zoneRows` (indexes into `rows`) of the zone
    // `zoneName`, listed on `zoneLine`. Adds to `errors` every overlap of two
    // rows of one level, on the later row's line, and every gap of level 0 on
    // the day kinds of `checkedKinds` (a bit per kind), on the zone's line.
    static ZoneSchedule Build(const std::string& zoneName, int zoneLine, const std::vector<TariffRow>& rows,
        std::span<const std::uint32_t> zoneRows, std::uint8_t checkedKinds,
        std::vector<TariffLoadError>& errors);

    // The row in force for a block that begins `offset` seconds after the
    // answer, on a day of kind `kind` at `second` of that day: the row of the
    // highest level not above the offset that holds that moment.
    std::optional<std::uint32_t> RowAt(int kind, int second, std::int64_t offset) const;

    // The next second of the day after `second` at which a row of any level
    // begins or ends on that kind of day; 86400 when none does before
    // midnight.
    int NextEdge(int kind, int second) const;

    // The lowest level above `offset`, or NoMoreLevels.
    std::int64_t NextLevel(std::int64_t offset) const;

private:
    struct Interval
    {
        int from;
        int to;
        std::uint32_t row;
    };
    // The schedule of a zone of several rows.
    struct Bands
    {
        std::vector<std::int64_t> levels;
        // Level l, kind k: intervals[slices[l * 8 + k] .. slices[l * 8 + k + 1]), by from.
        std::vector<Interval> intervals;
        std::vector<std::uint32_t> slices;
        // Kind k: edges[edgeSlices[k] .. edgeSlices[k + 1]), ascending, 86400 last.
        std::vector<int> edges;
        std::array<std::uint32_t, 9> edgeSlices {};
    };

    // The one row of a zone that has one for every moment (most zones of a
    // provider's deck) while there are no bands: a deck's zones cost a few
    // bytes each.
    std::uint32_t m_always = 0;
    std::shared_ptr<const Bands> m_bands;
};

} // namespace tellaro

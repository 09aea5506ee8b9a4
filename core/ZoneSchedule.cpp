#include "core/ZoneSchedule.h"

#include "core/TariffWords.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace tellaro {

namespace {

constexpr int DayEnd = 86400;

// The day kinds of a set, as "Mon, Tue, Hol".
std::string KindList(const std::vector<int>& kinds)
{
    std::string text;
    for (const int kind : kinds)
        text += (text.empty() ? "" : ", ") + std::string(DayKindName(kind));
    return text;
}

std::string Span(int from, int to)
{
    return "from " + TimeOfDayText(from) + " to " + TimeOfDayText(to);
}

} // namespace

ZoneSchedule ZoneSchedule::Build(const std::string& zoneName, int zoneLine,
    const std::vector<TariffRow>& rows, std::span<const std::uint32_t> zoneRows, std::uint8_t checkedKinds,
    std::vector<TariffLoadError>& errors)
{
    ZoneSchedule schedule;
    if (zoneRows.size() == 1) {
        const TariffRow& row = rows[zoneRows.front()];
        if (row.After == 0 && row.Days == 0xFF
            && (row.From == row.To || (row.From == 0 && row.To == DayEnd))) {
            schedule.m_always = zoneRows.front();
            return schedule;
        }
    }
    auto bands = std::make_shared<Bands>();
    std::vector<std::int64_t>& levels = bands->levels;
    levels.push_back(0);
    for (const std::uint32_t r : zoneRows)
        if (std::find(levels.begin(), levels.end(), rows[r].After) == levels.end())
            levels.push_back(rows[r].After);
    std::sort(levels.begin(), levels.end());

    // Every row's hours as one or two intervals of the day, each in the
    // slice of its level and day kind: one list, sorted by slice, start and
    // line.
    struct Entry
    {
        std::uint32_t slice;
        Interval interval;
    };
    std::vector<Entry> entries;
    entries.reserve(zoneRows.size() * 2 * DayKinds);
    for (const std::uint32_t r : zoneRows) {
        const TariffRow& row = rows[r];
        const auto level = static_cast<std::uint32_t>(
            std::lower_bound(levels.begin(), levels.end(), row.After) - levels.begin());
        for (int kind = 0; kind < DayKinds; ++kind) {
            if ((row.Days & (1u << kind)) == 0)
                continue;
            const std::uint32_t slice = level * DayKinds + static_cast<std::uint32_t>(kind);
            if (row.From < row.To) {
                entries.push_back({ slice, { row.From, row.To, r } });
            } else {
                entries.push_back({ slice, { row.From, DayEnd, r } });
                if (row.To > 0)
                    entries.push_back({ slice, { 0, row.To, r } });
            }
        }
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        return std::tie(a.slice, a.interval.from, rows[a.interval.row].Line)
            < std::tie(b.slice, b.interval.from, rows[b.interval.row].Line);
    });

    // Overlaps of one level, by the later row's line, the other row, the
    // level and the span: the day kinds they share.
    std::map<std::tuple<int, int, std::int64_t, int, int>, std::vector<int>> overlaps;
    // Gaps of level 0 by span: the day kinds that have them.
    std::map<std::pair<int, int>, std::vector<int>> gaps;
    const auto slices = static_cast<std::uint32_t>(levels.size() * DayKinds);
    bands->slices.assign(slices + 1, 0);
    std::size_t next = 0;
    for (std::uint32_t s = 0; s < slices; ++s) {
        bands->slices[s] = static_cast<std::uint32_t>(next);
        const int kind = static_cast<int>(s % DayKinds);
        const bool checked = s < DayKinds && (checkedKinds & (1u << kind)) != 0;
        const Interval* reaching = nullptr; // the interval so far that ends last
        int covered = 0;
        for (; next < entries.size() && entries[next].slice == s; ++next) {
            const Interval& interval = entries[next].interval;
            if (reaching != nullptr && interval.from < reaching->to) {
                const bool reachingFirst = rows[reaching->row].Line < rows[interval.row].Line;
                const Interval& a = reachingFirst ? *reaching : interval;
                const Interval& b = reachingFirst ? interval : *reaching;
                overlaps[{ rows[b.row].Line, rows[a.row].Line, levels[s / DayKinds], interval.from,
                             std::min(interval.to, reaching->to) }]
                    .push_back(kind);
            }
            if (reaching == nullptr || interval.to > reaching->to)
                reaching = &interval;
            if (checked && interval.from > covered)
                gaps[{ covered, interval.from }].push_back(kind);
            covered = std::max(covered, interval.to);
        }
        if (checked && covered < DayEnd)
            gaps[{ covered, DayEnd }].push_back(kind);
    }
    bands->slices[slices] = static_cast<std::uint32_t>(entries.size());
    for (const auto& [key, kinds] : overlaps) {
        const auto& [line, other, level, from, to] = key;
        std::string text = "zone " + Quoted(zoneName);
        if (level > 0)
            text += " after " + std::to_string(level) + " s";
        errors.push_back({ line,
            text + " on " + KindList(kinds) + " " + Span(from, to) + " is priced by line "
                + std::to_string(other) + " too" });
    }
    for (const auto& [span, kinds] : gaps)
        errors.push_back({ zoneLine,
            "zone " + Quoted(zoneName) + " has no rate on " + KindList(kinds) + " "
                + Span(span.first, span.second) });

    // The edges of each kind of day, of every level.
    std::vector<std::pair<int, int>> edges; // kind, second
    for (const Entry& entry : entries) {
        const int kind = static_cast<int>(entry.slice % DayKinds);
        if (entry.interval.from > 0)
            edges.push_back({ kind, entry.interval.from });
        if (entry.interval.to < DayEnd)
            edges.push_back({ kind, entry.interval.to });
    }
    for (int kind = 0; kind < DayKinds; ++kind)
        edges.push_back({ kind, DayEnd });
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    bands->edges.reserve(edges.size());
    for (std::size_t e = 0; e < edges.size(); ++e) {
        if (e == 0 || edges[e].first != edges[e - 1].first)
            bands->edgeSlices[static_cast<std::size_t>(edges[e].first)] = static_cast<std::uint32_t>(e);
        bands->edges.push_back(edges[e].second);
    }
    bands->edgeSlices[DayKinds] = static_cast<std::uint32_t>(edges.size());

    bands->intervals.reserve(entries.size());
    for (const Entry& entry : entries)
        bands->intervals.push_back(entry.interval);
    schedule.m_bands = std::move(bands);
    return schedule;
}

std::optional<std::uint32_t> ZoneSchedule::RowAt(int kind, int second, std::int64_t offset) const
{
    if (!m_bands)
        return m_always;
    const Bands& bands = *m_bands;
    auto level = static_cast<std::size_t>(
        std::upper_bound(bands.levels.begin(), bands.levels.end(), offset) - bands.levels.begin());
    while (level-- > 0) {
        const std::size_t slice = level * DayKinds + static_cast<std::size_t>(kind);
        const auto first = bands.intervals.begin() + bands.slices[slice];
        const auto last = bands.intervals.begin() + bands.slices[slice + 1];
        auto at = std::upper_bound(
            first, last, second, [](int value, const Interval& interval) { return value < interval.from; });
        if (at != first && (--at)->to > second)
            return at->row;
    }
    return std::nullopt;
}

int ZoneSchedule::NextEdge(int kind, int second) const
{
    if (!m_bands)
        return DayEnd;
    const auto first = m_bands->edges.begin() + m_bands->edgeSlices[static_cast<std::size_t>(kind)];
    const auto last = m_bands->edges.begin() + m_bands->edgeSlices[static_cast<std::size_t>(kind) + 1];
    const auto at = std::upper_bound(first, last, second);
    return at == last ? DayEnd : *at;
}

std::int64_t ZoneSchedule::NextLevel(std::int64_t offset) const
{
    if (!m_bands)
        return NoMoreLevels;
    const auto at = std::upper_bound(m_bands->levels.begin(), m_bands->levels.end(), offset);
    return at == m_bands->levels.end() ? NoMoreLevels : *at;
}

} // namespace tellaro

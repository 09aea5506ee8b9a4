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
    const std::vector<TariffRow>& rows, const std::vector<std::uint32_t>& zoneRows, std::uint8_t checkedKinds,
    std::vector<TariffLoadError>& errors)
{
    ZoneSchedule schedule;
    for (const std::uint32_t r : zoneRows)
        schedule.m_levels.push_back(rows[r].After);
    schedule.m_levels.push_back(0);
    std::sort(schedule.m_levels.begin(), schedule.m_levels.end());
    schedule.m_levels.erase(
        std::unique(schedule.m_levels.begin(), schedule.m_levels.end()), schedule.m_levels.end());

    // Every row's hours as one or two intervals of the day, per level and kind.
    const std::size_t slices = schedule.m_levels.size() * DayKinds;
    std::vector<std::vector<Interval>> byslice(slices);
    for (const std::uint32_t r : zoneRows) {
        const TariffRow& row = rows[r];
        const auto level = static_cast<std::size_t>(
            std::lower_bound(schedule.m_levels.begin(), schedule.m_levels.end(), row.After)
            - schedule.m_levels.begin());
        for (int kind = 0; kind < DayKinds; ++kind) {
            if ((row.Days & (1u << kind)) == 0)
                continue;
            auto& slice = byslice[level * DayKinds + static_cast<std::size_t>(kind)];
            if (row.From < row.To) {
                slice.push_back({ row.From, row.To, r });
            } else {
                slice.push_back({ row.From, DayEnd, r });
                if (row.To > 0)
                    slice.push_back({ 0, row.To, r });
            }
        }
    }

    // Overlaps of one level, by the later row's line, the other row, the
    // level and the span: the day kinds they share.
    std::map<std::tuple<int, int, std::int64_t, int, int>, std::vector<int>> overlaps;
    // Gaps of level 0 by span: the day kinds that have them.
    std::map<std::pair<int, int>, std::vector<int>> gaps;
    for (std::size_t s = 0; s < slices; ++s) {
        auto& slice = byslice[s];
        const int kind = static_cast<int>(s % DayKinds);
        std::sort(slice.begin(), slice.end(), [&](const Interval& a, const Interval& b) {
            return std::tie(a.from, rows[a.row].Line) < std::tie(b.from, rows[b.row].Line);
        });
        const Interval* reaching = nullptr; // the interval so far that ends last
        for (const Interval& interval : slice) {
            if (reaching != nullptr && interval.from < reaching->to) {
                const Interval& a = rows[reaching->row].Line < rows[interval.row].Line ? *reaching : interval;
                const Interval& b = &a == reaching ? interval : *reaching;
                overlaps[{ rows[b.row].Line, rows[a.row].Line, schedule.m_levels[s / DayKinds], interval.from,
                             std::min(interval.to, reaching->to) }]
                    .push_back(kind);
            }
            if (reaching == nullptr || interval.to > reaching->to)
                reaching = &interval;
        }
        if (s < DayKinds && (checkedKinds & (1u << kind)) != 0) {
            int covered = 0;
            for (const Interval& interval : slice) {
                if (interval.from > covered)
                    gaps[{ covered, interval.from }].push_back(kind);
                covered = std::max(covered, interval.to);
            }
            if (covered < DayEnd)
                gaps[{ covered, DayEnd }].push_back(kind);
        }
    }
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

    schedule.m_slices.push_back(0);
    for (auto& slice : byslice) {
        schedule.m_intervals.insert(schedule.m_intervals.end(), slice.begin(), slice.end());
        schedule.m_slices.push_back(static_cast<std::uint32_t>(schedule.m_intervals.size()));
    }
    schedule.m_edgeSlices.push_back(0);
    for (int kind = 0; kind < DayKinds; ++kind) {
        std::vector<int> edges { DayEnd };
        for (std::size_t level = 0; level < schedule.m_levels.size(); ++level)
            for (const Interval& interval : byslice[level * DayKinds + static_cast<std::size_t>(kind)]) {
                if (interval.from > 0)
                    edges.push_back(interval.from);
                if (interval.to < DayEnd)
                    edges.push_back(interval.to);
            }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        schedule.m_edges.insert(schedule.m_edges.end(), edges.begin(), edges.end());
        schedule.m_edgeSlices.push_back(static_cast<std::uint32_t>(schedule.m_edges.size()));
    }
    return schedule;
}

std::optional<std::uint32_t> ZoneSchedule::RowAt(int kind, int second, std::int64_t offset) const
{
    auto level = static_cast<std::size_t>(
        std::upper_bound(m_levels.begin(), m_levels.end(), offset) - m_levels.begin());
    while (level-- > 0) {
        const std::size_t slice = level * DayKinds + static_cast<std::size_t>(kind);
        const auto first = m_intervals.begin() + m_slices[slice];
        const auto last = m_intervals.begin() + m_slices[slice + 1];
        auto at = std::upper_bound(
            first, last, second, [](int value, const Interval& interval) { return value < interval.from; });
        if (at != first && (--at)->to > second)
            return at->row;
    }
    return std::nullopt;
}

int ZoneSchedule::NextEdge(int kind, int second) const
{
    const auto first = m_edges.begin() + m_edgeSlices[static_cast<std::size_t>(kind)];
    const auto last = m_edges.begin() + m_edgeSlices[static_cast<std::size_t>(kind) + 1];
    const auto at = std::upper_bound(first, last, second);
    return at == last ? DayEnd : *at;
}

std::int64_t ZoneSchedule::NextLevel(std::int64_t offset) const
{
    const auto at = std::upper_bound(m_levels.begin(), m_levels.end(), offset);
    return at == m_levels.end() ? NoMoreLevels : *at;
}

} // namespace tellaro

#pragma once

#include "core/ITimeZone.h"
#include "core/Tariff.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro::tarifftool {

// The answered calls of a journal ("calls.csv") priced again under other
// tariffs: what `tellaro-tariff reprice` prints. Each call is priced as the
// program prices it when it ends: the zone from its Number, the moment from
// its Start (the instant its UTC offset names, the bands by the local time of
// `zone`), the length from its Seconds; the Weekend and Mobile boxes, which
// the journal does not keep, do not apply.
//
// Amounts are summed exactly in ten-thousandths of the currency and shown
// with three decimals, as the call log writes costs, or with four when a
// tariff rounds to four.
class JournalReprice
{
public:
    struct Priced
    {
        std::string file; // as named on the command line
        const Tariff* tariff = nullptr;
    };

    // The tariffs outlive this.
    JournalReprice(std::vector<Priced> tariffs, const ITimeZone& zone);

    // Reads a journal's bytes (core/JournalReader.h), `path` naming it in
    // messages. A record that cannot be read, and an answered call one of the
    // tariffs cannot price (no zone for its number, a moment outside the
    // years priced), is handed to `problem` as "PATH:LINE: ..." and left out
    // of every total, so that the columns count the same calls. Throws Error
    // when the first record is not a journal's header.
    void Read(std::string_view journal, const std::string& path,
        const std::function<void(const std::string&)>& problem);

    // Per month of the calls' starts, the earliest first, and in total: the
    // answered calls, the cost as the journal recorded it and the cost under
    // each tariff, the cheapest of a row marked with "*".
    std::string Summary() const;

    // One row per answered call priced (RFC 4180, CR LF, a formula-safe
    // cell for each text): Start,Name,Number,Seconds,Recorded, a column per
    // tariff named by the tariff, and Cheapest (the cheapest tariffs' names,
    // "; " between ties).
    std::string Csv() const;

    std::size_t Problems() const { return m_problems; }

private:
    struct Call
    {
        std::string start;
        std::string name;
        std::string number;
        std::int64_t seconds = 0;
        int month = 0; // year * 12 + month - 1, of the start as written
        std::int64_t recorded = 0; // ten-thousandths
        std::vector<std::int64_t> costs; // ten-thousandths, one per tariff
    };

    std::string Amount(std::int64_t tenThousandths) const;
    // Each tariff's column text for these totals, the cheapest marked.
    std::vector<std::string> Marked(const std::vector<std::int64_t>& costs, bool any) const;

    std::vector<Priced> m_tariffs;
    const ITimeZone& m_zone;
    int m_decimals = 3;
    std::vector<Call> m_calls;
    std::size_t m_problems = 0;
};

} // namespace tellaro::tarifftool

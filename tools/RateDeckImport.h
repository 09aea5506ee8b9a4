#pragma once

#include "core/TariffSettings.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro::tarifftool {

// A provider's rate deck made into a tariff file (`tellaro-tariff import`).
//
// The deck is CSV in UTF-8 (a byte order mark allowed) with a header row,
// its fields separated by commas or by semicolons (whichever the header
// holds more of; in a semicolon deck an amount may have a decimal comma),
// quoted as RFC 4180 has it. Its columns are found by name, in any case,
// blanks, '_' and '-' alike:
//   prefix       prefix, prefixes, code, dial code, destination prefixes
//                (several prefixes in a cell, between commas or blanks)
//   destination  destination, description, name
//   rate         rate, price, per minute, cost, rate per minute, price per
//                minute, cost per minute, price / min, rate_cost
//   blocks       increment, increments, billing, interval, billing increment,
//                rate_increment: "A/B", or one number N for N/N; or first
//                increment with next increment; or minimum duration (or
//                rate_minimum) with increment (A/B)
//   fee          connection, connection fee, connect fee, setup fee,
//                surcharge, rate_surcharge
// A prefix and a rate column are needed. A deck's prefix is a country code
// and what follows it ("44" or "+44"): it is written as international numbers
// are dialled, "+44" and "0044"; a prefix that starts with 0 is taken as it
// is written. Each destination becomes a zone
// (its name made of the destination's letters and digits, the prefix when
// there is no destination column), with one row "* *": a destination whose
// prices differ between its lines becomes a zone per price.
class RateDeckImport
{
public:
    struct Skipped
    {
        std::size_t line = 0;
        std::string reason;
    };

    // Reads the deck; `deckName` names it in the tariff's comment and name.
    // Throws Error when the deck has no header row, or no prefix or rate
    // column.
    RateDeckImport(std::string_view csv, const std::string& deckName, TariffUnit unit);

    // The tariff file's text.
    const std::string& Tariff() const { return m_tariff; }
    // The zones made; none when no line could be read.
    std::size_t ZoneCount() const { return m_zones; }
    // The deck's lines that could not be read, in order, with the reason.
    const std::vector<Skipped>& SkippedLines() const { return m_skipped; }

private:
    std::string m_tariff;
    std::size_t m_zones = 0;
    std::vector<Skipped> m_skipped;
};

} // namespace tellaro::tarifftool

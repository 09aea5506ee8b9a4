#pragma once

#include "core/Tariff.h"
#include "core/TariffLoadError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellaro {

// What reading a tariff file gave: the tariff, or every error found, in the
// order of their lines.
struct TariffReading
{
    std::optional<Tariff> Loaded;
    std::vector<TariffLoadError> Errors; // at most TariffReader::KeptErrors
    std::size_t MoreErrors = 0; // errors found beyond those kept
};

// Reads a tariff file ("rates.tariff", "rates2.tariff"): UTF-8 text (a byte
// order mark allowed), lines ending in LF or CR LF; blank lines and lines
// whose first non-blank character is '#' or ';' ignored, and a '#' or ';'
// after a blank starting a comment to the end of the line; the sections
// [tariff], [holidays], [zones] and [rates] in any order; names and keywords
// in any case. The whole format is in docs/ARCHITECTURE.md ("Tariff files").
// Every check is made at load: a tariff read without errors prices every
// moment of every zone with exactly one row.
class TariffReader
{
public:
    inline static constexpr std::uint64_t LargestFile = 64 * 1024 * 1024;
    inline static constexpr std::size_t KeptErrors = 1000;
    inline static constexpr std::size_t LongestPrefix = 30; // digits
    inline static constexpr std::int64_t LongestSpan = 1'000'000'000; // seconds of blocks= and after=

    // Reads a tariff from its bytes. `label` names the file in messages and
    // is the tariff's name when [tariff] gives none.
    static TariffReading Read(std::string_view bytes, const std::string& label);

    // Reads the file at `path` through the file layer. A file that cannot be
    // read, or that is larger than LargestFile, gives one error of line 0.
    static TariffReading ReadFile(const std::string& path, const std::string& label);

    // An error as the program shows it: "rates.tariff, line 12: "Mon-Fry" is
    // not a day", or "rates.tariff: ..." for the file as a whole.
    static std::string Message(const std::string& label, const TariffLoadError& error);
};

} // namespace tellaro

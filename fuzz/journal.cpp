// The journal "calls.csv": JournalReader on any bytes, then the calls it read
// written again as records and read back. Invariants: the calls and the
// unreadable records come in the order of their lines; a call's texts are
// UTF-8 and its start reads again as written; a call written as a record
// reads back the same.

#include "FuzzSupport.h"
#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/JournalFormat.h"
#include "core/JournalReader.h"
#include "core/TextCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tellaro;

namespace {

bool IsUtf8(std::string_view text)
{
    std::u32string ignored;
    return DecodeUtf8(text, ignored);
}

// The texts of a call, one string.
std::string Texts(const JournalCall& c)
{
    return std::string(c.StartText) + "|" + std::to_string(c.Seconds) + "|" + std::string(c.Name) + "|"
        + std::string(c.Number) + "|" + std::string(c.Dialled) + "|" + std::string(c.Line) + "|"
        + std::string(c.Carrier) + "|" + std::string(c.Zone) + "|" + std::string(c.Tariff) + "|"
        + std::to_string(c.Cost) + "|" + CallOutcomeText(c.Outcome);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const JournalReader reader;
    std::size_t lastLine = 0;
    std::string again = std::string(JournalHeader) + "\r\n";
    std::vector<std::string> read;
    try {
        reader.Read(
            bytes,
            [&](const JournalCall& c) {
                FUZZ_CHECK(c.LineNumber > lastLine);
                lastLine = c.LineNumber;
                for (const std::string_view text :
                    { c.Name, c.Number, c.Dialled, c.Line, c.Carrier, c.Zone, c.Tariff })
                    FUZZ_CHECK(IsUtf8(text));
                const auto start = ReadStartText(c.StartText);
                FUZZ_CHECK(start && StartText(*start) == c.StartText);
                read.push_back(Texts(c));
                // Only the calls whose texts Windows-1252 holds can be a
                // record again, with a tariff named (an empty one is the
                // carrier box's rate file), the cost as its thousandths.
                const auto name = Utf8ToCp1252(c.Name);
                const auto number = Utf8ToCp1252(c.Number);
                const auto dialled = Utf8ToCp1252(c.Dialled);
                const auto line = Utf8ToCp1252(c.Line);
                const auto carrier = Utf8ToCp1252(c.Carrier);
                const auto zone = Utf8ToCp1252(c.Zone);
                const auto tariff = Utf8ToCp1252(c.Tariff);
                if (!name || !number || !dialled || !line || !carrier || !zone || !tariff || tariff->empty()
                    || c.Cost % 1000 != 0 || c.Cost / 1000 > 1'000'000 || c.Cost / 1000 < -1'000'000) {
                    read.pop_back();
                    return;
                }
                CallRecord e;
                e.start = c.Start;
                e.seconds = c.Seconds;
                e.name = *name;
                e.number = *number;
                e.dialled = *dialled;
                e.line = *line;
                e.carrier = !carrier->empty();
                e.carrierCaption = *carrier;
                e.zone = *zone;
                e.tariff = *tariff;
                e.cost = static_cast<double>(c.Cost / 1000);
                e.outcome = c.Outcome;
                again += JournalRecord(e);
            },
            [&](const UnreadableLogLine& line) {
                FUZZ_CHECK(line.Line > lastLine);
                lastLine = line.Line;
            });
    } catch (const Error&) {
        return 0; // its first line is no journal's header
    }

    std::vector<std::string> readAgain;
    reader.Read(
        again, [&](const JournalCall& c) { readAgain.push_back(Texts(c)); },
        [&](const UnreadableLogLine&) { FUZZ_CHECK(false); });
    FUZZ_CHECK(readAgain == read);
    return 0;
}

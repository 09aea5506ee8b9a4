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
        + std::to_string(c.Cost) + "|" + std::string(OutcomeWord(c.Outcome));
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
                // Only the calls whose texts Windows-1252 holds can be an
                // entry again; the cost as its thousandths.
                JournalEntry e;
                e.Start = c.Start;
                e.Seconds = c.Seconds;
                const auto name = Utf8ToCp1252(c.Name);
                const auto number = Utf8ToCp1252(c.Number);
                const auto dialled = Utf8ToCp1252(c.Dialled);
                const auto carrier = Utf8ToCp1252(c.Carrier);
                if (!name || !number || !dialled || !carrier || c.Cost % 1000 != 0
                    || c.Cost / 1000 > 1'000'000 || c.Cost / 1000 < -1'000'000) {
                    read.pop_back();
                    return;
                }
                e.Name = *name;
                e.Number = *number;
                e.Dialled = *dialled;
                e.Line = std::string(c.Line);
                e.Carrier = *carrier;
                e.Zone = std::string(c.Zone);
                e.Tariff = std::string(c.Tariff);
                e.Cost = static_cast<double>(c.Cost / 1000);
                e.Outcome = c.Outcome;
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

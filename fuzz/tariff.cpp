// The tariff reader on any bytes, then calls priced with what it read.
// Invariants: a file either loads or has errors, kept in the order of their
// lines, each one line of text; reading is deterministic; a loaded tariff
// prices any call or refuses it with a TariffError, and a price's blocks
// follow each other without a gap, add up to the seconds billed and are
// priced by rows of the call's zone.

#include "FuzzSupport.h"
#include "core/TariffError.h"
#include "core/TariffReader.h"
#include "support/FakeTimeZone.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tellaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // Taken from the end, so that a seed is read as the tariff it is.
    const auto day = in.ConsumeIntegralInRange<std::int64_t>(-141349, 777966); // 1583 to 4099
    const auto second = in.ConsumeIntegralInRange<std::int64_t>(0, 86399);
    const auto seconds = in.ConsumeIntegralInRange<std::int64_t>(0, 7 * 86400);
    const bool weekend = in.ConsumeBool();
    const bool mobile = in.ConsumeBool();
    const std::string number = in.ConsumeRandomLengthString(24);
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    const TariffReading reading = TariffReader::Read(bytes, "rates.tariff");
    FUZZ_CHECK(reading.Loaded.has_value() == (reading.Errors.empty() && reading.MoreErrors == 0));
    FUZZ_CHECK(reading.Errors.size() <= TariffReader::KeptErrors);
    FUZZ_CHECK(reading.MoreErrors == 0 || reading.Errors.size() == TariffReader::KeptErrors);
    int lastLine = 0;
    for (const TariffLoadError& error : reading.Errors) {
        FUZZ_CHECK(error.Line >= lastLine);
        lastLine = error.Line;
        FUZZ_CHECK(!error.Text.empty());
        FUZZ_CHECK(error.Text.find('\n') == std::string::npos && error.Text.find('\r') == std::string::npos);
    }
    const TariffReading again = TariffReader::Read(bytes, "rates.tariff");
    FUZZ_CHECK(again.Errors.size() == reading.Errors.size() && again.MoreErrors == reading.MoreErrors);
    for (std::size_t i = 0; i < again.Errors.size(); ++i)
        FUZZ_CHECK(
            again.Errors[i].Line == reading.Errors[i].Line && again.Errors[i].Text == reading.Errors[i].Text);
    if (!reading.Loaded)
        return 0;

    const Tariff& tariff = *reading.Loaded;
    const test::FakeTimeZone zone;
    TariffBoxes boxes;
    boxes.Weekend = weekend;
    boxes.Mobile = mobile;
    // An instant near the local time asked for; the zone moves it an hour or two.
    const std::int64_t answered = day * 86400 + second - 3600;
    TariffPrice price;
    try {
        price = tariff.Price(number, answered, seconds, boxes, zone);
    } catch (const TariffError& e) {
        FUZZ_CHECK(*e.what() != '\0');
        return 0;
    }
    FUZZ_CHECK(price.Rounded >= 0);
    if (seconds == 0) {
        FUZZ_CHECK(price.Groups.empty() && price.Rounded == 0);
        return 0;
    }
    FUZZ_CHECK(price.BilledSeconds >= seconds);
    FUZZ_CHECK(!price.Groups.empty() && price.Groups.front().From == 0);
    std::int64_t billed = 0;
    std::int64_t blocks = 0;
    for (std::size_t g = 0; g < price.Groups.size(); ++g) {
        const TariffPriceGroup& group = price.Groups[g];
        FUZZ_CHECK(group.Blocks > 0 && group.To > group.From && group.Seconds == group.To - group.From);
        FUZZ_CHECK(group.From < seconds);
        if (g + 1 < price.Groups.size())
            FUZZ_CHECK(price.Groups[g + 1].From == group.To);
        billed += group.Seconds;
        blocks += group.Blocks;
        bool ofTheZone = false;
        for (const TariffRow& row : tariff.Rows())
            if (row.Line == group.RowLine && tariff.Zones()[row.Zone].Name == price.Zone)
                ofTheZone = true;
        FUZZ_CHECK(ofTheZone);
    }
    FUZZ_CHECK(billed == price.BilledSeconds && blocks == price.BlockCount);
    FUZZ_CHECK(price.Total >= TariffSum(price.Minimum) * 60);
    return 0;
}

// The rate files: LoadRates on any "rates.dat" / "rates2.dat" bytes, then
// SelectRate for any hour and boxes with the '.' or ',' separator, then the
// cost of a call at that rate. Invariants: the five rate texts are the file's
// first five lines, a refused rate text leaves CurrentRate as it was, both
// boxes set shows "You cannot have " and changes nothing, and a call of up to
// a day at a rate taken costs what the log's fixed form writes.

#include "core/Rates.h"
#include "FuzzSupport.h"
#include "core/CallData.h"
#include "core/Cost.h"
#include "core/CostText.h"
#include "core/DecimalText.h"
#include "core/Errors.h"
#include "core/TextFile.h"
#include "support/FakeCallOptions.h"
#include "support/FakeMessageBoxes.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace tellaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    test::FakeCallOptions options;
    options.weekendChecked = in.ConsumeBool();
    options.mobileChecked = in.ConsumeBool();
    const bool carrier = in.ConsumeBool();
    RegionalSettings regional;
    regional.DecimalSeparator = in.ConsumeBool() ? "," : ".";
    TCallData call;
    call.DialHour = in.ConsumeIntegralInRange<std::uint16_t>(0, 30);
    call.Hrs = in.ConsumeIntegralInRange(0, 100);
    call.Mins = in.ConsumeIntegralInRange(0, 59);
    call.Secs = in.ConsumeIntegralInRange(0, 59);
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    const auto& folder = fuzz::Folder();
    folder.Clear();
    folder.Write(RateFileName(carrier), bytes);
    LoadRates(folder.Path(), carrier, call);
    const std::vector<AnsiString> lines = SplitTextLines(bytes, 5);
    FUZZ_CHECK(call.DayRate == lines[0] && call.EveningRate == lines[1] && call.WeekendRate == lines[2]
        && call.MobileRate == lines[3] && call.MinimumCharge == lines[4]);

    // The other carrier's file is not there: nothing changes.
    TCallData untouched = call;
    LoadRates(folder.Path(), !carrier, untouched);
    FUZZ_CHECK(untouched.DayRate == call.DayRate && untouched.MinimumCharge == call.MinimumCharge);

    test::FakeMessageBoxes boxes;
    const double before = -1.0;
    call.CurrentRate = before;
    bool selected = false;
    try {
        SelectRate(call, options, boxes, regional);
        selected = true;
    } catch (const ConvertError&) {
        FUZZ_CHECK(call.CurrentRate == before);
    }
    if (options.weekendChecked && options.mobileChecked) {
        FUZZ_CHECK(boxes.Texts() == std::vector<std::string> { "You cannot have " });
        FUZZ_CHECK(call.CurrentRate == before);
        return 0;
    }
    FUZZ_CHECK(boxes.shown.empty());
    if (!selected)
        return 0;
    const AnsiString& chosen = options.weekendChecked ? call.WeekendRate
        : options.mobileChecked                       ? call.MobileRate
        : call.DialHour >= 8 && call.DialHour <= 17   ? call.DayRate
                                                      : call.EveningRate;
    const double expected = static_cast<double>(StrToFloat(chosen, regional));
    FUZZ_CHECK(call.CurrentRate == expected || (std::isnan(expected) && std::isnan(call.CurrentRate)));

    // The cost of a call at that rate prints whatever the rate was.
    try {
        ComputeCost(call, regional);
    } catch (const ConvertError&) {
        return 0;
    }
    FUZZ_CHECK(!FormatCostFixed(call.CallCost, regional).empty());
    FUZZ_CHECK(!FormatCostCurrency(call.CallCost, regional).empty());
    if (call.Hrs * 3600 + call.Mins * 60 + call.Secs <= 24 * 3600)
        FUZZ_CHECK(HasFixedForm(call.CallCost));
    return 0;
}

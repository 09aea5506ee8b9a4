#include "core/Rates.h"

#include "core/Cost.h"
#include "core/CostText.h"
#include "core/Cp1252.h"
#include "core/DecimalText.h"
#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/TextFile.h"

namespace tellaro {

namespace {

constexpr unsigned FirstDayHour = 8;
constexpr unsigned LastDayHour = 17;

AnsiString LineAt(const std::vector<AnsiString>& lines, std::size_t index)
{
    return index < lines.size() ? lines[index] : AnsiString();
}

// Whether the call log can hold what a call at `rate` costs, however long
// it lasts up to a day, the minimum charge included: a cost beyond the log's
// fixed form reads back as no number the reports can count. A call's cost
// grows with its length (or, at a rate below zero, the minimum takes over),
// so the call of a day tells.
void RefuseWhatTheLogCannotHold(
    const TCallData& data, const AnsiString& rateText, double rate, const RegionalSettings& regional)
{
    long double minimum = 0;
    try {
        minimum = StrToFloat(data.MinimumCharge, regional);
    } catch (const ConvertError&) {
        // Not a number: the call's end says so, and nothing is logged.
        return;
    }
    bool fits = true;
    try {
        fits = HasFixedForm(ToDouble(minimum / 100.0L));
    } catch (const OverflowError&) {
        fits = false;
    }
    if (!fits)
        throw ConvertError("'" + Cp1252ToUtf8(data.MinimumCharge)
            + "' is too large a minimum charge: more than the call log holds");

    TCallData day = data;
    day.CurrentRate = rate;
    day.Hrs = 24;
    day.Mins = 0;
    day.Secs = 0;
    try {
        ComputeCost(day, regional);
        fits = HasFixedForm(day.CallCost);
    } catch (const OverflowError&) {
        fits = false;
    }
    if (!fits)
        throw ConvertError("'" + Cp1252ToUtf8(rateText)
            + "' is too large a rate: a call of a day would cost more than the call log holds");
}

} // namespace

std::string RateFileName(bool carrierChecked)
{
    return carrierChecked ? "rates2.dat" : "rates.dat";
}

void LoadRates(const std::string& folder, bool carrierChecked, TCallData& data)
{
    const std::string path = folder + RateFileName(carrierChecked);
    if (!FileExists(path))
        return;
    const std::vector<AnsiString> lines = ReadTextLines(path, 5);
    data.DayRate = LineAt(lines, 0);
    data.EveningRate = LineAt(lines, 1);
    data.WeekendRate = LineAt(lines, 2);
    data.MobileRate = LineAt(lines, 3);
    data.MinimumCharge = LineAt(lines, 4);
}

void SelectRate(
    TCallData& data, const ICallOptions& options, IMessageBoxes& boxes, const RegionalSettings& regional)
{
    const bool weekend = options.WeekendChecked();
    const bool mobile = options.MobileChecked();
    if (weekend && mobile) {
        boxes.ShowMessage(BothBoxesMessage);
        return;
    }
    const AnsiString* rate = nullptr;
    if (weekend)
        rate = &data.WeekendRate;
    else if (mobile)
        rate = &data.MobileRate;
    else if (data.DialHour >= FirstDayHour && data.DialHour <= LastDayHour)
        rate = &data.DayRate;
    else
        rate = &data.EveningRate;
    const double value = ToDouble(StrToFloat(*rate, regional));
    RefuseWhatTheLogCannotHold(data, *rate, value, regional);
    data.CurrentRate = value;
}

} // namespace tellaro

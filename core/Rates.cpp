#include "core/Rates.h"

#include "core/DecimalText.h"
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
    data.CurrentRate = ToDouble(StrToFloat(*rate, regional));
}

} // namespace tellaro

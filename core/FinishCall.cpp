#include "core/FinishCall.h"

#include "core/ControlCharacters.h"
#include "core/Cost.h"
#include "core/CostText.h"
#include "core/Cp1252.h"

namespace tellaro {

AnsiString CallLogLine(const TCallData& data, const RegionalSettings& regional)
{
    // One call is one line: a control character in a name (from a table made
    // elsewhere) becomes a blank.
    return data.LogNumber + "," + ControlCharactersAsBlanks(data.CallName) + ","
        + Utf8ToCp1252Lossy(FormatCostFixed(data.CallCost, regional)) + "," + data.StartDate;
}

namespace {

void LogAndShowCost(TCallData& data, CallLog& log, const RegionalSettings& regional, IMessageBoxes& boxes)
{
    log.AddCall(CallLogLine(data, regional));
    log.Save(data.LogPath);
    boxes.ShowMessage("The Call Cost " + FormatCostCurrency(data.CallCost, regional));
}

} // namespace

void FinishCall(TCallData& data, CallLog& log, const RegionalSettings& regional, IMessageBoxes& boxes)
{
    ComputeCost(data, regional);
    LogAndShowCost(data, log, regional, boxes);
}

void FinishPricedCall(
    TCallData& data, CallLog& log, const RegionalSettings& regional, IMessageBoxes& boxes, double cost)
{
    data.CallCost = cost;
    LogAndShowCost(data, log, regional, boxes);
}

} // namespace tellaro

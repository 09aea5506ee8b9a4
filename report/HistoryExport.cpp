/*
 * Builds the export text row by row in the order of the given indices, with log lines and journal
 * calls sharing the same eight columns.
 */
#include "report/HistoryExport.h"

#include "report/IsoDate.h"

#include "core/CostText.h"
#include "core/JournalFormat.h"

namespace tellaro::report {

std::string HistoryCsv(const HistoryCalls& calls, const std::vector<std::uint32_t>& indices)
{
    std::string csv = "Start,Seconds,Name,Number,Line,Zone,Cost,Outcome\r\n";
    for (const std::uint32_t index : indices) {
        const HistoryCalls::Call& call = calls.At(index);
        // The two commas end Start and an empty Seconds cell, as in "2024-03-15,,", which keeps
        // the later columns in place.
        if (call.fromLog)
            csv += IsoDate(call.date) + ",,";
        else
            csv += std::string(calls.Text(call.startText)) + "," + std::to_string(call.seconds) + ",";
        // For a log line the line and zone spans are empty, so Text gives empty views for them.
        csv += JournalCell(calls.Text(call.name)) + "," + JournalCell(calls.Text(call.number)) + ","
            + JournalCell(calls.Text(call.line)) + "," + JournalCell(calls.Text(call.zone)) + ","
            + AmountText(call.cost, ".") + "," + (call.fromLog ? "" : CallOutcomeText(call.outcome)) + "\r\n";
    }
    return csv;
}

} // namespace tellaro::report

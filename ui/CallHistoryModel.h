#pragma once

#include "core/CallRecord.h"
#include "core/RegionalSettings.h"
#include "report/HistoryCalls.h"
#include "report/HistoryFilter.h"
#include "report/Tally.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tellaro::ui {

// The history window's table: the calls of a report::HistoryCalls that the
// filter lets through, the newest first, one row each. The calls are read
// once and held; a row is an index into them, so that showing, scrolling and
// filtering never read a file, and a filter is one pass over the calls.
//
// Columns: date and time (a line of "Log.txt": its date alone), name,
// number, line, length (h:mm:ss), zone, cost (the regional decimal
// separator, three decimals), outcome.
class CallHistoryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        DateTime,
        Name,
        Number,
        Line,
        Length,
        Zone,
        Cost,
        Outcome,
        ColumnCount,
    };

    // `regional` is read whenever a row is shown; it outlives the model.
    explicit CallHistoryModel(const RegionalSettings& regional, QObject* parent = nullptr);

    // The calls shown from now on, through the filter set.
    void SetCalls(std::shared_ptr<report::HistoryCalls> calls);
    // Shows the calls this filter lets through.
    void SetFilter(const report::HistoryFilter& filter);
    // A call that has just ended: first in the table when the filter lets
    // it through. Nothing before SetCalls.
    void AddCall(const CallRecord& record);

    const report::HistoryCalls* Calls() const { return m_calls.get(); }
    const report::HistoryFilter& Filter() const { return m_filter; }
    // The calls shown, as indices into Calls(), row by row.
    const std::vector<std::uint32_t>& Shown() const { return m_shown; }
    // The calls shown counted together; when their costs or lengths add up
    // beyond what 64 bits hold, only their number, and TotalsProblem says so.
    const report::Tally& Totals() const { return m_totals; }
    const std::string& TotalsProblem() const { return m_totalsProblem; }
    // The call of a row.
    const report::HistoryCalls::Call& CallAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A call's text in a column, as the table shows it.
    QString CellText(const report::HistoryCalls::Call& call, int column) const;

signals:
    // The rows shown, and so the totals, changed.
    void ShownChanged();

private:
    void Count();

    const RegionalSettings& m_regional;
    std::shared_ptr<report::HistoryCalls> m_calls;
    report::HistoryFilter m_filter;
    std::vector<std::uint32_t> m_shown;
    report::Tally m_totals;
    std::string m_totalsProblem;
};

} // namespace tellaro::ui

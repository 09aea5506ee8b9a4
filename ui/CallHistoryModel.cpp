/*
 * Presents a shared store of calls as table rows: m_shown holds indices into the store in row
 * order, and cell text is made from them on demand. A new store or filter selects the indices
 * afresh inside a model reset and tallies them again, while a call that has just ended is put in
 * as row 0 and added to the running totals. ShownChanged goes out last, when rows and totals both
 * stand.
 */
#include "ui/CallHistoryModel.h"

#include "core/CostText.h"
#include "core/DateTimeText.h"
#include "core/Error.h"
#include "report/LengthText.h"

namespace tellaro::ui {

namespace {

QString FromUtf8(std::string_view text)
{
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CallHistoryModel::CallHistoryModel(const RegionalSettings& regional, QObject* parent)
    : QAbstractTableModel(parent)
    , m_regional(regional)
{ }

void CallHistoryModel::SetCalls(std::shared_ptr<report::HistoryCalls> calls)
{
    beginResetModel();
    m_calls = std::move(calls);
    // Without a store the table is empty; the filter is kept and applies to the next store set.
    m_shown = m_calls ? report::SelectCalls(*m_calls, m_filter) : std::vector<std::uint32_t>();
    endResetModel();
    Count();
}

void CallHistoryModel::SetFilter(const report::HistoryFilter& filter)
{
    beginResetModel();
    m_filter = filter;
    m_shown = m_calls ? report::SelectCalls(*m_calls, m_filter) : std::vector<std::uint32_t>();
    endResetModel();
    Count();
}

void CallHistoryModel::Count()
{
    // Starts from nothing, so a problem left by an earlier selection is gone once the new one adds
    // up.
    m_totals = {};
    m_totalsProblem.clear();
    try {
        if (m_calls)
            m_totals = report::TallyOf(*m_calls, m_shown);
    } catch (const Error& e) {
        // Costs that add up beyond 64 bits: the rows stay shown, the totals
        // say why they are missing (every key of the search would show a box
        // again).
        m_totals = {};
        m_totals.calls = m_shown.size();
        m_totalsProblem = e.what();
    }
    emit ShownChanged();
}

void CallHistoryModel::AddCall(const CallRecord& record)
{
    if (!m_calls)
        return;
    // The old size tells which indices are new: growth from 10 to 11 tests index 10 alone, and no
    // growth adds no row.
    const std::size_t before = m_calls->Size();
    m_calls->Add(record);
    for (std::size_t index = before; index < m_calls->Size(); ++index) {
        if (!report::HistoryMatch(*m_calls, m_filter)(index))
            continue;
        // The list must change between the begin and end calls, since views and persistent indexes
        // move their rows down by what is announced here.
        beginInsertRows({}, 0, 0);
        m_shown.insert(m_shown.begin(), static_cast<std::uint32_t>(index));
        endInsertRows();
        // After a sum has failed, further calls only raise the count, until the next SetCalls or
        // SetFilter tallies afresh.
        if (m_totalsProblem.empty()) {
            try {
                m_totals.Add(report::ReportCallOf(*m_calls, index));
            } catch (const Error& e) {
                m_totals.calls = m_shown.size();
                m_totalsProblem = e.what();
            }
        } else {
            m_totals.calls = m_shown.size();
        }
    }
    emit ShownChanged();
}

const report::HistoryCalls::Call& CallHistoryModel::CallAt(int row) const
{
    // Unchecked: the row must lie in 0 to rowCount() - 1, which data() makes sure of first; with
    // no store there are no rows, so m_calls is not null here.
    return m_calls->At(m_shown[static_cast<std::size_t>(row)]);
}

int CallHistoryModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int CallHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CallHistoryModel::CellText(const report::HistoryCalls::Call& call, int column) const
{
    switch (column) {
    case DateTime:
        if (call.fromLog)
            return QString::fromStdString(FormatDate(call.start, m_regional));
        return QString::fromStdString(
            FormatDate(call.start, m_regional) + " " + FormatTimeOfDay(call.start, m_regional));
    case Name:
        return FromUtf8(m_calls->Text(call.name));
    case Number:
        return FromUtf8(m_calls->Text(call.number));
    case Line:
        return FromUtf8(m_calls->Text(call.line));
    case Length:
        return call.fromLog ? QString() : QString::fromStdString(report::LengthText(call.seconds));
    case Zone:
        return FromUtf8(m_calls->Text(call.zone));
    case Cost:
        return QString::fromStdString(AmountText(call.cost, m_regional.DecimalSeparator));
    case Outcome:
        return call.fromLog ? QString() : QString::fromLatin1(CallOutcomeText(call.outcome));
    default:
        return {};
    }
}

QVariant CallHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const report::HistoryCalls::Call& call = CallAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return CellText(call, index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == Length || index.column() == Cost)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (call.fromLog)
            return QStringLiteral("From Log.txt, before the journal: a date, no time, no length");
        return {};
    default:
        return {};
    }
}

QVariant CallHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by Column, so the order must follow the enum; a heading left out would still compile
    // and leave a null pointer at the end.
    static const char* const Headings[ColumnCount]
        = { "Date and time", "Name", "Number", "Line", "Length", "Zone", "Cost", "Outcome" };
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(Headings[section]) : QVariant();
}

} // namespace tellaro::ui

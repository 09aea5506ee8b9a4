#include "ui/PhoneBookModel.h"

#include "ui/RunHandler.h"

#include <string>

namespace tellaro::ui {

PhoneBookModel::PhoneBookModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

PhoneBookModel::~PhoneBookModel() = default;

void PhoneBookModel::Detach()
{
    beginResetModel();
    m_link.Detach();
    m_dataset = nullptr;
    m_boxes = nullptr;
    m_rows = m_columns = 0;
    m_markedRow = -1;
    endResetModel();
}

void PhoneBookModel::SetDataset(db::Dataset* dataset, IMessageBoxes* boxes)
{
    beginResetModel();
    m_link.Bind(dataset, [this](db::DatasetEvent event) { OnDatasetEvent(event); });
    m_dataset = dataset;
    m_boxes = boxes;
    m_rows = m_dataset ? m_dataset->RowCount() : 0;
    m_columns = m_dataset ? m_dataset->FieldCount() : 0;
    m_markedRow = m_dataset ? m_dataset->CurrentRow() : -1;
    endResetModel();
    emit DatasetChanged(db::DatasetEvent::LayoutChanged);
}

bool PhoneBookModel::ShapeChanged() const
{
    const int rows = m_dataset ? m_dataset->RowCount() : 0;
    const int columns = m_dataset ? m_dataset->FieldCount() : 0;
    return rows != m_rows || columns != m_columns;
}

void PhoneBookModel::Reset()
{
    beginResetModel();
    m_rows = m_dataset ? m_dataset->RowCount() : 0;
    m_columns = m_dataset ? m_dataset->FieldCount() : 0;
    m_markedRow = m_dataset ? m_dataset->CurrentRow() : -1;
    endResetModel();
}

void PhoneBookModel::MarkRow(int row)
{
    const int old = m_markedRow;
    m_markedRow = row;
    if (old >= 0 && old < m_rows)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < m_rows && row != old)
        emit headerDataChanged(Qt::Vertical, row, row);
}

void PhoneBookModel::OnDatasetEvent(db::DatasetEvent event)
{
    if (!m_dataset)
        return;
    // Rows or fields that came or went without a layout event still reset the
    // model: the views must never see a shape other than the dataset's.
    if (event == db::DatasetEvent::LayoutChanged || ShapeChanged()) {
        Reset();
    } else {
        const int row = m_dataset->CurrentRow();
        switch (event) {
        case db::DatasetEvent::DataChanged:
            if (row >= 0 && row < m_rows && m_columns > 0)
                emit dataChanged(index(row, 0), index(row, m_columns - 1));
            MarkRow(row);
            break;
        case db::DatasetEvent::RecordChanged:
        case db::DatasetEvent::StateChanged:
            MarkRow(row);
            break;
        case db::DatasetEvent::LayoutChanged:
            break;
        }
    }
    emit DatasetChanged(event);
}

int PhoneBookModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int PhoneBookModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant PhoneBookModel::data(const QModelIndex& index, int role) const
{
    if (!m_dataset || !index.isValid() || index.parent().isValid())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int row = index.row();
    const int field = index.column();
    if (row >= m_rows || field >= m_columns || row >= m_dataset->RowCount()
        || field >= m_dataset->FieldCount())
        return {};
    return QString::fromStdString(m_dataset->RowText(row, field));
}

bool PhoneBookModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !m_dataset || !m_boxes || !index.isValid() || index.parent().isValid())
        return false;
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    const int field = index.column();
    if (row >= m_dataset->RowCount() || field >= m_dataset->FieldCount())
        return false;
    const std::string text = value.toString().toStdString();
    // An editor handing back the text it was given changes nothing (and must
    // not move the dataset).
    if (m_dataset->RowText(row, field) == text)
        return true;
    return RunHandler(*m_boxes, [&] {
        if (m_dataset->CurrentRow() != row)
            m_dataset->MoveTo(row);
        m_dataset->SetFieldText(field, text);
    });
}

QVariant PhoneBookModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_dataset || section < 0)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section >= m_columns || section >= m_dataset->FieldCount())
            return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(m_dataset->Field(section).name);
        return {};
    }
    if (section >= m_rows)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return {};
    if (section != m_dataset->CurrentRow())
        return QString();
    switch (m_dataset->State()) {
    case db::DatasetState::Edit:
        return QString::fromUtf8(EditMarker);
    case db::DatasetState::Insert:
        return QString::fromUtf8(InsertMarker);
    default:
        return QString::fromUtf8(BrowseMarker);
    }
}

Qt::ItemFlags PhoneBookModel::flags(const QModelIndex& index) const
{
    if (!m_dataset || !index.isValid() || index.row() >= m_rows || index.column() >= m_columns
        || index.column() >= m_dataset->FieldCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (m_dataset->CanModify() && m_dataset->Field(index.column()).editable
        && m_dataset->MaxLength(index.column()) > 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

} // namespace tellaro::ui

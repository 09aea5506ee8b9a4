#pragma once

#include "core/MessageBoxes.h"
#include "db/Dataset.h"
#include "ui/DatasetLink.h"

#include <QAbstractTableModel>

namespace tellaro::ui {

// The phone book as a table for item views: one column per field in the
// table's order (titled with the field names), one row per dataset row (the
// pending new record included), texts read from the dataset's memory. The
// vertical header marks the current row. Cells of editable fields can be
// changed while the table can be modified: a change moves the dataset to that
// row and sets the field, opening an edit; errors go to the general error
// handling and the cell keeps the dataset's text.
//
// The model follows the dataset's events: a change of rows or fields resets
// it, a change of the current record's fields updates that row.
class PhoneBookModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Marks of the row indicator, by the dataset's state.
    static constexpr const char* BrowseMarker = "\u25B6"; // ▶
    static constexpr const char* EditMarker = "\u270E"; // ✎
    static constexpr const char* InsertMarker = "*";

    explicit PhoneBookModel(QObject* parent = nullptr);
    ~PhoneBookModel() override;

    // Binds the model to a dataset (nullptr: unbound, no rows or columns).
    // The boxes show the errors of cell changes.
    void SetDataset(db::Dataset* dataset, IMessageBoxes* boxes);
    // Lets go of the dataset without touching it (it may be gone already):
    // no rows, no columns, no more events.
    void Detach();
    db::Dataset* Dataset() const { return m_dataset; }
    IMessageBoxes* Boxes() const { return m_boxes; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // After the model has taken in an event of the dataset (reset or updated).
    void DatasetChanged(tellaro::db::DatasetEvent event);

private:
    void OnDatasetEvent(db::DatasetEvent event);
    bool ShapeChanged() const;
    void Reset();
    void MarkRow(int row);

    db::Dataset* m_dataset = nullptr;
    IMessageBoxes* m_boxes = nullptr;
    DatasetLink m_link;
    // The shape the views know; changed only inside a reset.
    int m_rows = 0;
    int m_columns = 0;
    // The row the indicator marks.
    int m_markedRow = -1;
};

} // namespace tellaro::ui

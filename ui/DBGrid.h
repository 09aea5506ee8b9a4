#pragma once

#include "core/MessageBoxes.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

namespace tellaro::db {
class Dataset;
}

namespace tellaro::ui {

class PhoneBookModel;

// The phone-book grid: one column per field titled with the field names,
// a row indicator marking the current record, bold cells, plain titles.
// Its current row is the dataset's: moving in the grid moves the dataset
// (posting an open edit; a failed post stays on the row and shows the
// error), and a move made elsewhere moves the grid. Cells are edited in
// place, each change going straight into the record. Keys: Insert inserts a
// record, Down on the last row appends one, Ctrl+Delete deletes the current
// record after the navigator's confirmation, Esc takes back a cell's change
// (in the cell) or cancels the open edit.
class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    // Binds the control to the dataset (nullptr: unbound, disabled).
    void SetDataset(db::Dataset* dataset, IMessageBoxes* boxes);
    PhoneBookModel* Model() const { return m_model; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool Bound() const;
    // Handles the grid's own keys; true when the key was one of them.
    bool HandleKey(QKeyEvent* event);
    void EditorOpened(QWidget* editor, const QModelIndex& index, const QString& text);
    void CloseOpenEditor();
    // Moves the dataset to row, or by step (-1, +1) from its record when
    // step is not 0; false when the open edit could not be posted.
    bool MoveDatasetTo(int row, int step = 0);
    void DeleteWithConfirmation();
    void SyncCurrent();
    void SizeColumns();
    void UpdateEnabled();

    PhoneBookModel* m_model = nullptr;
    db::Dataset* m_dataset = nullptr;
    IMessageBoxes* m_boxes = nullptr;
    bool m_syncing = false;
    int m_column = 0;
    // The open cell editor, its cell and the text it started with (Esc
    // puts it back).
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_editorIndex;
    QString m_editorOriginal;
};

} // namespace tellaro::ui

#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QKeyEvent;

namespace tellaro::ui {

// Draws the cells in bold and makes their editors: an editor takes no more
// characters than the field holds and hands every change to the model at
// once, so the record, the edit fields and the grid show the same text.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Told of each editor made, with the cell's text when it was made.
    std::function<void(QWidget*, const QModelIndex&, const QString&)> onEditorCreated;
    // Keys the grid handles even while a cell is being edited.
    std::function<bool(QKeyEvent*)> onEditorKey;

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // An editor that already shows the cell's text keeps its cursor.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // A line editor has handed over every change as it was typed: nothing more.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    mutable QFont m_plain;
    mutable std::optional<QFont> m_bold;
    mutable std::optional<QFontMetrics> m_boldMetrics;
};

} // namespace tellaro::ui

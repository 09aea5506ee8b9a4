#pragma once

#include "db/Dataset.h"
#include "ui/PhoneBookModel.h"

#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace tellaro::ui {

// Draws the cells in bold and makes their editors: an editor takes no more
// characters than the field holds and hands every change to the model at
// once, so the record, the edit fields and the grid show the same text.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    std::function<void(QWidget*, const QModelIndex&, const QString&)> onEditorCreated;
    // Keys the grid handles even while a cell is being edited.
    std::function<bool(QKeyEvent*)> onEditorKey;

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (!editor)
            return editor;
        QFont font = editor->font();
        font.setBold(true);
        editor->setFont(font);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const auto* model = qobject_cast<const PhoneBookModel*>(index.model());
            if (model && model->Dataset()) {
                const int length = model->Dataset()->MaxLength(index.column());
                if (length > 0)
                    line->setMaxLength(length);
            }
            const QPersistentModelIndex cell(index);
            QObject::connect(line, &QLineEdit::textEdited, line, [line, cell](const QString& text) {
                if (!cell.isValid())
                    return;
                auto* cellModel = const_cast<QAbstractItemModel*>(cell.model());
                if (!cellModel->setData(cell, text, Qt::EditRole) && cell.isValid()) {
                    // Refused (the error was shown): the field's text
                    // comes back.
                    const QString back = cell.data(Qt::EditRole).toString();
                    if (line->text() != back)
                        line->setText(back);
                }
            });
        }
        if (onEditorCreated)
            onEditorCreated(editor, index, index.data(Qt::EditRole).toString());
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The model echoes every typed change back: an editor that already
        // shows the text keeps its cursor.
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && line->text() == index.data(Qt::EditRole).toString())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // A line editor has handed over every change as it was typed; handing
        // it over again when the cell closes (on focus loss, also while the
        // window is torn down) would only repeat it.
        if (qobject_cast<QLineEdit*>(editor))
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // One bold face for every cell, made again only when the view's face
        // changes: a fresh bold copy per cell is looked up anew each time.
        if (!m_bold || option->font != m_plain) {
            m_plain = option->font;
            QFont bold = option->font;
            bold.setBold(true);
            m_bold = bold;
            m_boldMetrics.emplace(bold);
        }
        option->font = *m_bold;
        option->fontMetrics = *m_boldMetrics;
    }

private:
    mutable QFont m_plain;
    mutable std::optional<QFont> m_bold;
    mutable std::optional<QFontMetrics> m_boldMetrics;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && onEditorKey && onEditorKey(static_cast<QKeyEvent*>(event)))
            return true;
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

} // namespace tellaro::ui

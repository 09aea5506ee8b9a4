#include "ui/CellDelegate.h"

#include "db/Dataset.h"
#include "ui/PhoneBookModel.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tellaro::ui {

QWidget* CellDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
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

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The model echoes every typed change back: an editor that already
    // shows the text keeps its cursor.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && line->text() == index.data(Qt::EditRole).toString())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // A line editor has handed over every change as it was typed; handing
    // it over again when the cell closes (on focus loss, also while the
    // window is torn down) would only repeat it.
    if (qobject_cast<QLineEdit*>(editor))
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

void CellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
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

bool CellDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && onEditorKey && onEditorKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace tellaro::ui

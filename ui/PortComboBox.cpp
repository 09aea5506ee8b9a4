#include "ui/PortComboBox.h"

#include <QAbstractItemView>
#include <QScrollBar>

#include <algorithm>

namespace tellaro::ui {

PortComboBox::PortComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void PortComboBox::showPopup()
{
    const QString text = currentText();
    const int shown = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The text is the item's: choosing it again changes nothing of the text.
    if (shown >= 0 && shown != currentIndex())
        setCurrentIndex(shown);
    view()->setMinimumWidth(ListWidth());
    QComboBox::showPopup();
    if (shown < 0) {
        // A text of its own: no item is the box's, and Down starts at the top.
        view()->selectionModel()->clear();
        view()->setCurrentIndex(QModelIndex());
    }
}

int PortComboBox::ListWidth() const
{
    int widest = 0;
    for (int row = 0; row < count(); ++row)
        widest = std::max(widest, view()->sizeHintForIndex(model()->index(row, modelColumn())).width());
    int width = widest + 2 * view()->frameWidth();
    if (count() > maxVisibleItems())
        width += view()->verticalScrollBar()->sizeHint().width();
    return width;
}

} // namespace tellaro::ui

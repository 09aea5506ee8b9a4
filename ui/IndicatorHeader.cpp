/*
 * Sizes the row indicator column by measuring each mark as a styled header section and keeping the
 * widest, until a font or style change discards the result.
 */
#include "ui/IndicatorHeader.h"

#include "ui/PhoneBookModel.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

namespace tellaro::ui {

QSize IndicatorHeader::sizeHint() const
{
    // A default-constructed QSize is invalid (-1 x -1), which here means not measured yet.
    if (!m_hint.isValid()) {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = 0;
        int width = 0;
        for (const char* mark :
            { PhoneBookModel::BrowseMarker, PhoneBookModel::EditMarker, PhoneBookModel::InsertMarker }) {
            option.text = QString::fromUtf8(mark);
            width = std::max(
                width, style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).width());
        }
        m_hint = QSize(width, defaultSectionSize());
    }
    return m_hint;
}

void IndicatorHeader::changeEvent(QEvent* event)
{
    // Dropped before the base class handles the event, so a size asked for meanwhile is measured
    // anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_hint = QSize();
    QHeaderView::changeEvent(event);
}

} // namespace tellaro::ui

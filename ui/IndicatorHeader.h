#pragma once

#include "ui/PhoneBookModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

namespace tellaro::ui {

// The row indicator column. Its width follows from the three marks alone,
// so a move of the current row (which changes two marks) never makes the
// header measure its sections again, nor ask the model for their texts.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(QWidget* parent)
        : QHeaderView(Qt::Vertical, parent)
    { }

    QSize sizeHint() const override
    {
        if (!m_hint.isValid()) {
            QStyleOptionHeader option;
            initStyleOption(&option);
            option.section = 0;
            int width = 0;
            for (const char* mark :
                { PhoneBookModel::BrowseMarker, PhoneBookModel::EditMarker, PhoneBookModel::InsertMarker }) {
                option.text = QString::fromUtf8(mark);
                width = std::max(width,
                    style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).width());
            }
            m_hint = QSize(width, defaultSectionSize());
        }
        return m_hint;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_hint = QSize();
        QHeaderView::changeEvent(event);
    }

private:
    mutable QSize m_hint;
};

} // namespace tellaro::ui

#pragma once

#include <QHeaderView>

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

    // As wide as the widest mark, measured once per font and style.
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    mutable QSize m_hint;
};

} // namespace tellaro::ui

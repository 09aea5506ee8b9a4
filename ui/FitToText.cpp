#include "ui/FitToText.h"

#include <QLabel>
#include <QVariant>

namespace tellaro::ui {

namespace {

// The edge (or twice the centre) a caption keeps, taken from its design-time
// place the first time, so that repeated fits never drift.
constexpr const char* AnchorProperty = "tellaroFitAnchor";

} // namespace

void FitWidthToText(QWidget* caption)
{
    const QRect place = caption->geometry();
    Qt::Alignment alignment = Qt::AlignLeft;
    if (const auto* label = qobject_cast<const QLabel*>(caption))
        alignment = label->alignment();
    const bool right = alignment & Qt::AlignRight;
    const bool centred = alignment & Qt::AlignHCenter;

    QVariant anchor = caption->property(AnchorProperty);
    if (!anchor.isValid()) {
        anchor = right ? place.left() + place.width()
            : centred  ? 2 * place.left() + place.width()
                       : place.left();
        caption->setProperty(AnchorProperty, anchor);
    }
    const int width = caption->sizeHint().width();
    int left = anchor.toInt();
    if (right)
        left -= width;
    else if (centred)
        left = (left - width) / 2;
    caption->setGeometry(left, place.top(), width, place.height());
}

} // namespace tellaro::ui

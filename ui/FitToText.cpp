#include "ui/FitToText.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QVariant>

#include <algorithm>

namespace tellaro::ui {

namespace {

// The edge (or twice the centre) a caption keeps, taken from its design-time
// place the first time, so that repeated fits never drift.
constexpr const char* AnchorProperty = "tellaroFitAnchor";
// The digit shape and the font of the text last fitted, kept only when any
// text of that shape has its width.
constexpr const char* ShapeProperty = "tellaroFitShape";
constexpr const char* ShapeFontProperty = "tellaroFitShapeFont";

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The text with every digit made '0': texts of one shape differ in digits only.
QString DigitShape(QString text)
{
    for (QChar& c : text)
        if (IsDigit(c))
            c = u'0';
    return text;
}

QString WithDigits(QString shape, QChar digit)
{
    for (QChar& c : shape)
        if (IsDigit(c))
            c = digit;
    return shape;
}

// Whether every text of this shape is as wide as the shape itself in these
// metrics: the ten digits share one advance, no pair of digits is kerned, and
// the shape written with any one digit keeps its width (no digit kerned
// against the characters beside it). Advances are fractional: long runs of
// digits tell apart ones that a single digit's rounded width hides.
bool ShapeKeepsWidth(const QFontMetrics& metrics, const QString& shape)
{
    constexpr int RunLength = 200;
    const int run = metrics.horizontalAdvance(QString(RunLength, QChar(u'0')));
    QString pairs;
    for (char16_t a = u'0'; a <= u'9'; ++a) {
        if (metrics.horizontalAdvance(QString(RunLength, QChar(a))) != run)
            return false;
        for (char16_t b = u'0'; b <= u'9'; ++b)
            pairs += QChar(a), pairs += QChar(b);
    }
    if (metrics.horizontalAdvance(pairs) != run)
        return false;
    const int width = metrics.horizontalAdvance(shape);
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (metrics.horizontalAdvance(WithDigits(shape, QChar(d))) != width)
            return false;
    return true;
}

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

void FitWidthToText(QWidget* caption, int minLeft, int maxRight)
{
    FitWidthToText(caption);
    QRect place = caption->geometry();
    const int room = std::max(0, maxRight - minLeft);
    if (place.width() > room)
        place.setWidth(room);
    if (place.left() + place.width() > maxRight)
        place.moveLeft(maxRight - place.width());
    if (place.left() < minLeft)
        place.moveLeft(minLeft);
    caption->setGeometry(place);
}

void SetTextAndFit(QLabel* caption, const QString& text)
{
    if (text == caption->text())
        return;
    caption->setText(text);
    const QString shape = DigitShape(text);
    if (caption->property(ShapeProperty) == QVariant(shape)
        && caption->property(ShapeFontProperty) == QVariant(caption->font()))
        return;
    FitWidthToText(caption);
    const bool hasDigit = std::any_of(text.begin(), text.end(), IsDigit);
    const bool keeps = !hasDigit || ShapeKeepsWidth(caption->fontMetrics(), shape);
    caption->setProperty(ShapeProperty, keeps ? QVariant(shape) : QVariant());
    caption->setProperty(ShapeFontProperty, keeps ? QVariant(caption->font()) : QVariant());
}

} // namespace tellaro::ui

#include "ui/AppInfo.h"

#include "dialer/MimeAppsLookup.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tellaro::ui {

QString ApplicationTitle()
{
    return QStringLiteral("Tellaro+");
}

QString DesktopEntryName()
{
    return QString::fromLatin1(TellaroDesktopEntryName);
}

namespace {

// A telephone handset over a round dial, drawn for one size.
QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);
    p.setPen(QPen(QColor(0x1f, 0x3a, 0x5f), 2));
    p.setBrush(QColor(0x3b, 0x82, 0xc4));
    p.drawEllipse(QRectF(4, 4, 40, 40));
    QPainterPath handset;
    handset.moveTo(13, 17);
    handset.cubicTo(13, 11, 35, 11, 35, 17);
    handset.lineTo(35, 21);
    handset.lineTo(29, 21);
    handset.lineTo(29, 18);
    handset.cubicTo(26, 16.5, 22, 16.5, 19, 18);
    handset.lineTo(19, 21);
    handset.lineTo(13, 21);
    handset.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(handset);
    p.drawRoundedRect(QRectF(15, 25, 18, 12), 2, 2);
    p.setBrush(QColor(0x3b, 0x82, 0xc4));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QRectF(17.5 + col * 5, 27.5 + row * 5, 3, 3));
    return pixmap;
}

} // namespace

QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : { 16, 32, 48 })
        icon.addPixmap(DrawIcon(size));
    return icon;
}

} // namespace tellaro::ui

#include "ui/Faces.h"

#include <QStringList>

namespace tellaro::ui {

QFont Face(const QString& family, int pixelSize, bool bold)
{
    QFont font;
    // Substitutes where the face is missing: the same metrics family first.
    font.setFamilies({family, QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont DefaultFace(int pixelSize, bool bold)
{
    return Face(QStringLiteral("MS Sans Serif"), pixelSize, bold);
}

} // namespace tellaro::ui

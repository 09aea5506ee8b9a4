#include "ui/Fonts.h"

#include "ui/FormScale.h"

#include <QStringList>

namespace tellaro::ui {

QFont Font(const QString& family, int pixelSize, bool bold)
{
    QFont font;
    // Substitutes where the face is missing, narrowest first, so that the
    // captions fit the controls' fixed sizes.
    font.setFamilies({ family, QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
        QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
        QStringLiteral("Sans Serif") });
    font.setPixelSize(FormScale::Current().FontPixels(pixelSize));
    font.setBold(bold);
    return font;
}

QFont DefaultFont(int pixelSize, bool bold)
{
    return Font(QStringLiteral("MS Sans Serif"), pixelSize, bold);
}

} // namespace tellaro::ui
